// The signal handlers themselves, and their installing and putting back. A handler sets a flag
// or goes the way out (way_out.h), whose state is the only state of the program it touches.
#include "console/platform/posix/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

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

// The signals whose default action is other than ending the process.
bool EndsProcessByDefault(int sig) {
  for (int other : {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU})
    if (sig == other) return false;
  return true;
}

// What each signal the program takes did before, to be put back on the way out.
struct ActionsBefore {
  struct sigaction action[NSIG];
  bool taken[NSIG];  // the program took the signal, and `action` is what it did before
};

ActionsBefore actionsBefore;

// `flags` without SA_RESTART lets the signal cut short a call that blocks.
void Handle(int sig, void (*handler)(int), int flags, const sigset_t& mask) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = mask;
  actionsBefore.taken[sig] = sigaction(sig, &action, &actionsBefore.action[sig]) == 0;
}

// Takes each of the ending signals in one call, which also tells what it did before: a system
// call costs enough to count at start-up, and there are some sixty of them. All signals are
// held back meanwhile, so that one the process was started with ignored is still ignored if
// it comes before it is put back.
void TakeEndingSignals() {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  const sigset_t ending = tty.endingSignals;
  for (int sig = 1; sig <= HighestSignal(); ++sig) {
    if (sigismember(&ending, sig) != 1) continue;
    Handle(sig, OnFatal, 0, ending);
    const bool ignored =
        actionsBefore.taken[sig] && actionsBefore.action[sig].sa_handler == SIG_IGN;
    if (actionsBefore.taken[sig] && !ignored) continue;
    if (ignored) sigaction(sig, &actionsBefore.action[sig], nullptr);
    actionsBefore.taken[sig] = false;
    sigdelset(&tty.endingSignals, sig);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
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
    if (actionsBefore.taken[sig] && sig != SIGPIPE && sig != SIGXFSZ)
      sigaction(sig, &actionsBefore.action[sig], nullptr);
}

void InstallSignals() {
  sigset_t none;
  sigemptyset(&none);
  // Stop and continue never run inside each other.
  sigset_t stopAndContinue = none;
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) sigaddset(&stopAndContinue, sig);
  // The break interrupts a file operation that blocks.
  Handle(SIGINT, OnBreak, 0, none);
  Handle(SIGWINCH, OnResize, SA_RESTART, none);
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) Handle(sig, OnStop, SA_RESTART, stopAndContinue);
  Handle(SIGCONT, OnContinue, SA_RESTART, stopAndContinue);
  // A pipe without a reader and a file too large are the write's errors, not kills.
  Handle(SIGPIPE, SIG_IGN, 0, none);
  Handle(SIGXFSZ, SIG_IGN, 0, none);
  // Every other signal that would end the process gives the terminal back first, one at a
  // time; one that the process was started with ignored (nohup) stays ignored.
  sigemptyset(&tty.endingSignals);
  for (int sig = 1; sig <= HighestSignal(); ++sig)
    if (sig != SIGINT && sig != SIGPIPE && sig != SIGXFSZ && sig != SIGKILL &&
        EndsProcessByDefault(sig))
      sigaddset(&tty.endingSignals, sig);
  TakeEndingSignals();
}

}  // namespace console
