// The signals that end, stop, continue, break or resize the program on a POSIX system: their
// handlers, installed once at start and put back on the way out.
#pragma once

namespace console {

// Takes every signal the program answers: the break, a resize, a stop and a continue, and each
// one that would end the process (given the terminal back first), but those it was started with
// ignored. Once, at start, after the terminal's values are set.
void InstallSignals();

// After the terminal is given back on the way out: the signals do what they did before, all but
// SIGPIPE and SIGXFSZ, since a run-time error's message may still go to a pipe whose reader has
// gone or to a file past the size limit.
void PutBackSignals();

// Async-signal-safe: a keyboard break has come, by the signal or as the break key.
void OnBreak(int);

// The terminal's output or the standard output has gone away: the terminal is given back and
// the process ends as a hang-up does.
void EndAsHangUp();

}  // namespace console
