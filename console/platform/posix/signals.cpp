// The signal handlers themselves, and their installing and putting back. A handler sets a flag
// or goes the way out (way_out.h), whose state is the only state of the program it touches.
#include "console/platform/posix/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console/platform/posix/linux.h"
#include "console/platform/posix/waiting_write.h"
#include "console/platform/posix/way_out.h"

namespace console {

namespace {

// How long giving the terminal back for a stop waits for a terminal that does not read.
constexpr long long kStopGiveBackMs = 1000;

// Lets `sig` take its default course now, from inside its own handler; returns only where the
// system dropped it.
void RaiseWithDefault(int sig) {
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

// Only a drawn screen is redrawn; a plain one has nothing to follow.
void OnResize(int) {
  if (tty.drawn) tty.resizePending = 1;
  WakeUp();
}

// A signal that ends the process: the screen's held bytes and the terminal given back, then
// the signal takes its course. The first process of a PID namespace (a container started
// without an init of its own) is not given the default action of a signal it sends itself, so
// it ends itself with the status the signal would give, without sending it: an emulator that
// acts out the default action itself would wait for it for ever. Anywhere else, a signal that
// comes back ends the process so too.
void OnFatal(int sig) {
  NoteInterruption();
  SendHeldOutput();
  GiveBackForGood();
  if (getpid() != 1) RaiseWithDefault(sig);
  _exit(128 + sig);
}

// Whether the program's process group owns its terminal: always, without one, and on a
// terminal that is not the controlling one, where there is no job control.
bool InForeground() {
  pid_t owner = tty.rawMode || tty.drawn ? tcgetpgrp(tty.outputFd) : -1;
  return owner == -1 || owner == getpgrp();
}

// Continued, whatever stopped it (SIGSTOP cannot be caught, and the shell has had the
// terminal meanwhile): take it over again, unless the way out has begun or the program now
// runs in the background, and redraw all of the screen.
void OnContinue(int) {
  if (tty.givenBackForGood != 0) return;
  int savedErrno = errno;
  if (InForeground()) TakeOver();
  errno = savedErrno;
  OnResize(0);
}

// Stopped from outside (the suspend key, or a background read or write): the shell gets
// its terminal back until the program continues. In the background the shell has it already.
void OnStop(int sig) {
  int savedErrno = errno;
  if (tty.givenBackForGood == 0 && InForeground()) GiveBack(NowMs() + kStopGiveBackMs);
  errno = savedErrno;
  struct sigaction mine {};
  sigaction(sig, nullptr, &mine);
  RaiseWithDefault(sig);
  sigaction(sig, &mine, nullptr);
  // A stop the system dropped (an orphaned process group) brings no continue.
  OnContinue(SIGCONT);
}

// How the program takes a signal: by which handler (nullptr: ignored), with which flags
// (without SA_RESTART the signal cuts short a call that blocks), and which signals wait while
// that handler runs.
enum class Waiting : uint8_t { None, StopAndContinue, Ending };

struct Answer {
  void (*handler)(int);
  int flags;
  Waiting waiting;
  bool taken = true;  // false: left as it is
};

// Every signal that would end the process gives the terminal back first, one at a time.
constexpr Answer kEnding = {OnFatal, 0, Waiting::Ending};

// The signals answered otherwise. The break interrupts a file operation that blocks; stop and
// continue never run inside each other. A pipe without a reader and a file too large are the
// write's errors, not kills. Those left as they are cannot be caught, or do nothing by default.
struct OwnAnswer {
  int sig;
  Answer answer;
};

constexpr OwnAnswer kOwnAnswers[] = {
    {SIGINT, {OnBreak, 0, Waiting::None}},
    {SIGWINCH, {OnResize, SA_RESTART, Waiting::None}},
    {SIGTSTP, {OnStop, SA_RESTART, Waiting::StopAndContinue}},
    {SIGTTIN, {OnStop, SA_RESTART, Waiting::StopAndContinue}},
    {SIGTTOU, {OnStop, SA_RESTART, Waiting::StopAndContinue}},
    {SIGCONT, {OnContinue, SA_RESTART, Waiting::StopAndContinue}},
    {SIGPIPE, {nullptr, 0, Waiting::None}},
    {SIGXFSZ, {nullptr, 0, Waiting::None}},
    {SIGKILL, {nullptr, 0, Waiting::None, false}},
    {SIGSTOP, {nullptr, 0, Waiting::None, false}},
    {SIGCHLD, {nullptr, 0, Waiting::None, false}},
    {SIGURG, {nullptr, 0, Waiting::None, false}},
};

// Every POSIX system numbers its standard signals below 32; those above (Linux's real-time
// signals) all end the process by default.
constexpr int kStandardSignals = 32;

// The answers by signal number, made once when the program is built.
struct AnswersByNumber {
  Answer of[kStandardSignals];

  constexpr AnswersByNumber() : of{} {
    for (Answer& answer : of) answer = kEnding;
    for (const OwnAnswer& own : kOwnAnswers) of[own.sig] = own.answer;
  }
};

constexpr AnswersByNumber kAnswers;

const Answer& AnswerTo(int sig) {
  return sig < kStandardSignals ? kAnswers.of[sig] : kEnding;
}

// Of each signal the program takes, whether it did so and whether the signal was ignored
// before, to be put back on the way out. A process starts with each signal either ignored or
// at its default, since a new program keeps no handler: that is all there is to put back.
struct SignalsBefore {
  bool taken[NSIG];
  bool ignored[NSIG];
};

constinit SignalsBefore signalsBefore{};

// `sig` as it was before the program took it.
void PutBack(int sig) {
  struct sigaction before {};
  before.sa_handler = signalsBefore.ignored[sig] ? SIG_IGN : SIG_DFL;
  sigaction(sig, &before, nullptr);
}

void Handle(int sig, const Answer& answer, const sigset_t& mask) {
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = answer.handler != nullptr ? answer.handler : SIG_IGN;
  action.sa_flags = answer.flags;
  action.sa_mask = mask;
  signalsBefore.taken[sig] = sigaction(sig, &action, &before) == 0;
  signalsBefore.ignored[sig] = before.sa_handler == SIG_IGN;
}

// The signals that wait while each kind of handler runs: tty.endingSignals while OnFatal does.
struct WaitingSets {
  sigset_t none;
  sigset_t stopAndContinue;
};

void SortSignals(int highest, WaitingSets& sets) {
  sigemptyset(&sets.none);
  sigemptyset(&sets.stopAndContinue);
  sigemptyset(&tty.endingSignals);
  for (int sig = 1; sig <= highest; ++sig) {
    const Answer& answer = AnswerTo(sig);
    if (answer.waiting == Waiting::Ending) sigaddset(&tty.endingSignals, sig);
    if (answer.waiting == Waiting::StopAndContinue) sigaddset(&sets.stopAndContinue, sig);
  }
}

}  // namespace

void OnBreak(int) {
  tty.breakPending = 1;
  NoteInterruption();
}

void EndAsHangUp() {
  OnFatal(SIGHUP);
}

void PutBackSignals() {
  for (int sig = 1; sig < NSIG; ++sig)
    if (signalsBefore.taken[sig] && sig != SIGPIPE && sig != SIGXFSZ) PutBack(sig);
}

// Every signal that would end the process gives the terminal back first, one at a time; one
// that the process was started with ignored (nohup) stays ignored. Each is taken in one call,
// which also tells what it did before: a system call costs enough to count at start-up, and
// there are some sixty of them. All signals are held back meanwhile, so that one the process
// was started with ignored is still ignored if it comes before it is put back.
void InstallSignals() {
  const int highest = HighestSignal();
  WaitingSets sets;
  SortSignals(highest, sets);
  const sigset_t ending = tty.endingSignals;
  const sigset_t* waiting[] = {&sets.none, &sets.stopAndContinue, &ending};
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  for (int sig = 1; sig <= highest; ++sig) {
    const Answer& answer = AnswerTo(sig);
    if (!answer.taken) continue;
    Handle(sig, answer, *waiting[static_cast<int>(answer.waiting)]);
    if (answer.waiting != Waiting::Ending) continue;
    if (signalsBefore.taken[sig] && !signalsBefore.ignored[sig]) continue;
    if (signalsBefore.taken[sig]) PutBack(sig);
    signalsBefore.taken[sig] = false;
    sigdelset(&tty.endingSignals, sig);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace console
