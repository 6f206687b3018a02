#include "pty_harness.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace testing_support {
namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reads what is there; false once the other end has closed for good. A terminal is fed the
// bytes as characters of its own set: `decoded` holds each byte's, or is empty for UTF-8.
bool ReadInto(int fd, std::string& out, VirtualTerminal* terminal,
              const std::vector<std::string>& decoded = {}) {
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  if (n == 0) return false;
  std::string chunk(buffer, static_cast<size_t>(n));
  out += chunk;
  if (terminal == nullptr) return true;
  if (decoded.empty()) {
    terminal->Feed(chunk);
  } else {
    std::string characters;
    for (char c : chunk) characters += decoded[static_cast<unsigned char>(c)];
    terminal->Feed(characters);
  }
  return true;
}

// The UTF-8 of each byte of the one-byte character set `charset`; U+FFFD where it has none.
std::vector<std::string> DecodingTable(const std::string& charset) {
  std::vector<std::string> table(256, "\xEF\xBF\xBD");
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return table;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
      table[b].assign(out, sizeof out - outLeft);
  }
  iconv_close(cd);
  return table;
}

// Writes all of `bytes` to the blocking `fd`; stops early only when it cannot be written.
void WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// In the started child: `fd` as its descriptor `target`, or `target` closed for kClosed.
void PutStream(int fd, int target) {
  if (fd == kClosed)
    close(target);
  else
    dup2(fd, target);
}

// The exit status that waitpid reported as `raw`: its code, or 128 plus the signal.
int StatusFrom(int raw) {
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, double seconds,
               const std::function<void()>& between) {
  double deadline = Now() + seconds;
  while (!condition()) {
    if (Now() > deadline) return false;
    if (between)
      between();
    else
      PauseBriefly();
  }
  return true;
}

const char* ProgramUnderTest(const char* built) {
  const char* named = getenv("DOPKOD_E2E_PROGRAM");
  return named != nullptr && named[0] != '\0' ? named : built;
}

bool PreloadReachesProgram() {
  const char* named = getenv("DOPKOD_E2E_PROGRAM");
  return named == nullptr || named[0] == '\0';
}

void PauseBriefly() {
  poll(nullptr, 0, 1);
}

pid_t Spawn(const Command& command, const StandardStreams& streams) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  if (streams.controllingTerminal != kClosed) ioctl(streams.controllingTerminal, TIOCSCTTY, 0);
  // Lifted above the standard streams first, so that putting one in place never overwrites
  // another that is still to be put.
  int lifted[3];
  int wanted[3] = {streams.input, streams.output, streams.errors};
  for (int i = 0; i < 3; ++i)
    lifted[i] = wanted[i] == kClosed ? kClosed : fcntl(wanted[i], F_DUPFD_CLOEXEC, 3);
  for (int i = 0; i < 3; ++i) PutStream(lifted[i], i);
  if (!command.directory.empty() && chdir(command.directory.c_str()) != 0) _exit(120);
  std::vector<std::string> words{command.program};
  words.insert(words.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // A default only where the command names no setting of its own: of two same names, some
  // programs (a shell, an emulator) keep the last, others the first.
  std::vector<std::string> settings = command.environment;
  for (std::string e : {"LANG=C.UTF-8", "TERM=xterm", "PATH=/usr/bin:/bin"}) {
    std::string name = e.substr(0, e.find('=') + 1);
    auto named = [&](const std::string& s) { return s.starts_with(name); };
    if (std::none_of(settings.begin(), settings.end(), named)) settings.push_back(e);
  }
  std::vector<char*> env;
  for (std::string& e : settings) env.push_back(e.data());
  env.push_back(nullptr);
  signal(SIGINT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  execve(command.program.c_str(), argv.data(), env.data());
  _exit(127);
}

int EndedStatus(pid_t pid) {
  int raw = 0;
  if (waitpid(pid, &raw, WNOHANG) != pid) return -1;
  return StatusFrom(raw);
}

PtyRun::PtyRun(const std::string& program, RunOptions options)
    : terminal_(options.rows, options.columns) {
  if (!options.terminalCharset.empty() && options.terminalCharset != "UTF-8")
    decoded_ = DecodingTable(options.terminalCharset);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  openpty(&master_, &slave_, nullptr, nullptr, &size);
  tcgetattr(slave_, &modesAtStart);
  // Only what the child is given as its standard streams may reach it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  int pipeFds[2] = {-1, -1};
  if (options.standardOutputToPipe && pipe2(pipeFds, O_CLOEXEC) != 0) pipeFds[0] = pipeFds[1] = -1;
  int inputFds[2] = {-1, -1};
  if (options.standardInputFromPipe && pipe2(inputFds, O_CLOEXEC) != 0)
    inputFds[0] = inputFds[1] = -1;
  StandardStreams streams;
  streams.input = inputFds[0] >= 0 ? inputFds[0] : slave_;
  streams.output = pipeFds[1] >= 0 ? pipeFds[1] : slave_;
  streams.errors = slave_;
  streams.controllingTerminal = options.controllingTerminal ? slave_ : kClosed;
  pid_ = Spawn({program, options.arguments, options.directory, options.environment}, streams);
  // The tests keep the terminal open after the program ends, to read its modes then.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  if (inputFds[0] >= 0) {
    close(inputFds[0]);
    // Small enough for the pipe's buffer: written whole before the program reads.
    WriteAll(inputFds[1], options.standardInput);
    if (options.standardInputStaysOpen)
      stdinPipe_ = inputFds[1];
    else
      close(inputFds[1]);
  }
  stdoutPipe_ = pipeFds[0];
  fcntl(master_, F_SETFL, O_NONBLOCK);
  if (stdoutPipe_ >= 0) fcntl(stdoutPipe_, F_SETFL, O_NONBLOCK);
}

PtyRun::~PtyRun() {
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, stdoutPipe_, stdinPipe_})
    if (fd >= 0) close(fd);
}

void PtyRun::Pump(int timeoutMs) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {stdoutPipe_, POLLIN, 0}};
  if (poll(fds, stdoutPipe_ >= 0 ? 2 : 1, timeoutMs) <= 0) return;
  if (fds[0].revents & POLLIN) {
    size_t before = output_.size();
    ReadInto(master_, output_, &terminal_, decoded_);
    if (output_.size() > before) ++reads_;
  }
  if (stdoutPipe_ >= 0 && (fds[1].revents & POLLIN)) ReadInto(stdoutPipe_, stdout_, nullptr);
}

// True once the program has ended, its status then taken.
bool PtyRun::Ended() {
  if (status_ < 0) status_ = EndedStatus(pid_);
  return status_ >= 0;
}

void PtyRun::Type(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else
      Pump(10);
  }
}

bool PtyRun::WaitFor(const std::function<bool(const VirtualTerminal&)>& condition, double seconds) {
  return WaitUntil([&] { return condition(terminal_); }, seconds, [&] { Pump(20); });
}

int PtyRun::RowWith(const std::string& text) const {
  for (int r = 1; r <= terminal_.rows(); ++r)
    if (terminal_.Row(r).find(text) != std::string::npos) return r;
  return 0;
}

bool PtyRun::WaitForText(const std::string& text, double seconds) {
  return WaitFor([&](const VirtualTerminal&) { return RowWith(text) != 0; }, seconds);
}

int PtyRun::WaitForExit(double seconds) {
  if (!WaitUntil([&] { return Ended(); }, seconds, [&] { Pump(20); })) return -1;
  DrainAfterExit();
  return status_;
}

// The program has ended: its modes are read while the terminal is still open, then the
// terminal is closed on this side too, so that reading on to its end takes what the program
// wrote last, and no more.
void PtyRun::DrainAfterExit() {
  if (slave_ < 0) return;
  tcgetattr(slave_, &modesAtExit_);
  close(slave_);
  slave_ = -1;
  bool terminalOpen = master_ >= 0;
  bool pipeOpen = stdoutPipe_ >= 0;
  WaitUntil([&] { return !terminalOpen && !pipeOpen; }, 15,
            [&] {
              pollfd fds[2] = {{master_, POLLIN, 0}, {stdoutPipe_, POLLIN, 0}};
              poll(fds, 2, 100);
              if (terminalOpen && fds[0].revents != 0)
                terminalOpen = ReadInto(master_, output_, &terminal_, decoded_);
              if (pipeOpen && fds[1].revents != 0)
                pipeOpen = ReadInto(stdoutPipe_, stdout_, nullptr);
            });
}

std::string ProcField(pid_t pid, const char* file, int field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string word;
  for (int i = 0; i <= field && in >> word; ++i) {
  }
  return word;
}

std::string TerminalOf(pid_t pid) {
  char name[256];
  std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
  ssize_t n = readlink(link.c_str(), name, sizeof name - 1);
  return n > 0 ? std::string(name, static_cast<size_t>(n)) : "";
}

namespace {

// The kernel's functions that a process blocked in a call of each kind waits in, as its wait
// channel names them: the same on every architecture, and under an emulator that makes the
// program's calls itself.
bool WaitsIn(const std::string& channel, Blocking call) {
  switch (call) {
    case Blocking::Poll:
    case Blocking::PollForever:
      return channel == "do_sys_poll" || channel == "poll_schedule_timeout";
    case Blocking::FifoOpen:
      return channel == "wait_for_partner" || channel == "fifo_open";
    case Blocking::SignalWait:
      return channel == "sigsuspend";
  }
  return false;
}

}  // namespace

bool BlockedIn(pid_t pid, Blocking call) {
  if (ProcField(pid, "stat", 2) != "S") return false;
  std::string channel = ProcField(pid, "wchan");
  // A kernel that keeps its wait channels to itself shows "0": any wait counts.
  if (channel.empty() || channel == "0") return true;
  if (!WaitsIn(channel, call)) return false;
  if (call != Blocking::PollForever) return true;
  // The time limit: poll's third argument, -1 for none; ppoll's pointer to one, null for
  // none. Where the system does not show the call, a poll is taken for one with no limit.
  std::string limit = ProcField(pid, "syscall", 3);
  return limit.empty() || limit == "0xffffffff" || limit == "0x0";
}

bool PtyRun::WaitingForKeys() const {
  int queued = 0;
  if (slave_ < 0 || ioctl(slave_, FIONREAD, &queued) != 0 || queued != 0) return false;
  return BlockedIn(pid_, Blocking::PollForever);
}

bool PtyRun::WaitForSystemCall(Blocking call, double seconds) {
  return WaitUntil([&] { return BlockedIn(pid_, call); }, seconds, [&] { Pump(20); });
}

bool PtyRun::EndedOrWaitingForKeys(double seconds) {
  if (!WaitUntil([&] { return Ended() || WaitingForKeys(); }, seconds, [&] { Pump(20); }))
    return false;
  if (status_ >= 0) DrainAfterExit();
  return true;
}

void PtyRun::Signal(int sig) {
  kill(pid_, sig);
}

void PtyRun::Resize(int rows, int columns) {
  Pump(0);  // what was sent for the old size is drawn at the old size
  terminal_.Resize(rows, columns);
  ResizeUnread(rows, columns);
}

void PtyRun::ResizeUnread(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyRun::HangUp() {
  Pump(0);
  close(master_);
  master_ = -1;
}

int PtyRun::Unread() const {
  int held = 0;
  return ioctl(master_, FIONREAD, &held) == 0 ? held : -1;
}

bool PtyRun::TakesOutput() const {
  pollfd one{slave_, POLLOUT, 0};
  return slave_ >= 0 && poll(&one, 1, 0) > 0 && (one.revents & POLLOUT) != 0;
}

termios PtyRun::Modes() const {
  if (slave_ < 0) return modesAtExit_;
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string WhatIsNotGivenBack(const PtyRun& run) {
  std::string left;
  if (!SameModes(run.Modes(), run.modesAtStart)) left += "the terminal's modes; ";
  const std::string& out = run.output();
  size_t off = out.rfind("\x1b[?7l");
  size_t on = out.rfind("\x1b[?7h");
  if (off != std::string::npos && (on == std::string::npos || on < off)) left += "autowrap off; ";
  if (!run.terminal().PenIsDefault()) left += "the colours; ";
  return left;
}

}  // namespace testing_support

namespace testing_support {

CommandResult RunCommand(const Command& command, double seconds) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return {-1, "", ""};
  close(in[1]);
  pid_t pid = Spawn(command, {in[0], out[1], err[1]});
  close(in[0]);
  close(out[1]);
  close(err[1]);
  CommandResult result{-1, "", ""};
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.output, &result.errors};
  bool ended = WaitUntil([&] { return streams[0].fd < 0 && streams[1].fd < 0; }, seconds,
                         [&] {
                           if (poll(streams, 2, 20) <= 0) return;
                           for (int i = 0; i < 2; ++i) {
                             if (streams[i].fd < 0 || streams[i].revents == 0) continue;
                             char buffer[4096];
                             ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
                             if (n > 0) texts[i]->append(buffer, static_cast<size_t>(n));
                             if (n <= 0) {
                               close(streams[i].fd);
                               streams[i].fd = -1;
                             }
                           }
                         });
  for (pollfd& stream : streams)
    if (stream.fd >= 0) close(stream.fd);
  if (!ended) kill(pid, SIGKILL);
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (ended) result.status = StatusFrom(raw);
  return result;
}

void Drain(int fd, std::string& out) {
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
}

PipedResult RunPiped(const std::string& program, const std::string& input, PipedOutput output,
                     const std::string& directory, double seconds) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {-1, ""};
  if (output == PipedOutput::ReaderGone) {
    close(out[0]);
    out[0] = -1;
  }
  if (output == PipedOutput::ReadWhenFull) {
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    fcntl(out[1], F_SETFL, O_NONBLOCK);  // the writing end, as the program shares it
  }
  // No controlling terminal: nothing but the pipes, and the standard errors.
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  StandardStreams streams{in[0], output == PipedOutput::Closed ? kClosed : out[1],
                          output == PipedOutput::Read ? out[1] : null};
  pid_t pid = Spawn({program, {}, directory, {}}, streams);
  close(null);
  close(in[0]);
  close(out[1]);
  // The program may end before it has read all of its input: a write then fails, and must not
  // end the test by the signal.
  signal(SIGPIPE, SIG_IGN);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  if (out[0] >= 0) fcntl(out[0], F_SETFL, O_NONBLOCK);
  PipedResult result{-1, ""};
  size_t written = 0;
  bool outputOpen = output == PipedOutput::Read;
  auto over = [&] {
    if (output == PipedOutput::Read) return !outputOpen;
    return (result.status = EndedStatus(pid)) >= 0;
  };
  WaitUntil(over, seconds, [&] {
    if (in[1] >= 0 && written < input.size()) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) written = input.size();
    }
    if (in[1] >= 0 && written >= input.size()) {
      close(in[1]);
      in[1] = -1;
    }
    if (output == PipedOutput::Read) {
      pollfd fd{out[0], POLLIN, 0};
      if (poll(&fd, 1, 20) > 0) {
        char buffer[4096];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) result.output.append(buffer, static_cast<size_t>(n));
        if (n == 0) outputOpen = false;
      }
      return;
    }
    // Read only once the program waits for room, so that it meets a full pipe.
    if (output == PipedOutput::ReadWhenFull && BlockedIn(pid, Blocking::Poll))
      Drain(out[0], result.output);
    PauseBriefly();
  });
  if (in[1] >= 0) close(in[1]);
  if (output == PipedOutput::Read) {
    if (outputOpen) kill(pid, SIGKILL);
    int raw = 0;
    waitpid(pid, &raw, 0);
    if (!outputOpen) result.status = StatusFrom(raw);
  } else if (result.status < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (out[0] >= 0) {
    Drain(out[0], result.output);
    close(out[0]);
  }
  return result;
}

}  // namespace testing_support
