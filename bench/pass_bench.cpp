// Figures of the program on a pseudo-terminal: for one pass, the bytes to the terminal against
// the least that could show the same screen, and its write calls against the least the pass's
// waits need (one for each stretch between two waits that shows anything); the instructions a
// drawn pass runs, and those of drawing the first screen; the echo of each typed
// key against its least; heap allocations for one and three passes; and start-up to the first
// prompt against a static trivial program that shows the same first bytes, with the terminal
// database read (TERM=xterm) and without cursor addressing (TERM=dumb); for the static file
// handed out, named on the command line, its start-up on four terminals and its writes
// counted by a tracer; and for the arm64 file and its own trivial program, named after it,
// their start-ups and instructions under qemu-aarch64.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "least_bytes.h"
#include "pass_driver.h"
#include "pty_harness.h"

using testing_support::BeginNextPass;
using testing_support::DrivePass;
using testing_support::kClosing;
using testing_support::kFirstPrompt;
using testing_support::PtyRun;
using testing_support::RunOptions;
using testing_support::ScratchFolder;
using testing_support::VirtualTerminal;

namespace {

constexpr double kPatience = 60;  // seconds for a prompt; valgrind is slow
constexpr int kStartUpPairs = 1001;

// What the program wrote to its terminal: up to the last key (the pass), and at its way out.
struct Counted {
  long writes = 0;
  long bytes = 0;
  long exitWrites = 0;
  long exitBytes = 0;
  long leastWrites = 0;  // one for each stretch between two waits that shows anything
  size_t received = 0;   // what reached the terminal by the closing prompt, read on its side
};

Counted PassWithCounts(bool save, size_t& least) {
  ScratchFolder scratch;
  RunOptions options;
  options.directory = scratch.path();
  options.environment = {std::string("LD_PRELOAD=") + COUNT_WRITES,
                         "DOPKOD_BENCH_WRITES=" + scratch.path() + "/writes"};
  Counted counted;
  {
    PtyRun run(DOPKOD_PROGRAM, options);
    if (!DrivePass(run, "5 7", "-5 -7", save ? "1" : "2", "report.txt", kPatience).empty())
      return counted;
    least = bench::LeastBytes(run.terminal());
    counted.received = run.output().size();
    run.Type("\x1b");
    run.WaitForExit(kPatience);
  }
  long allWrites = 0, allBytes = 0;
  std::istringstream(testing_support::ReadWholeFile(scratch.path() + "/writes")) >>
      counted.writes >> counted.bytes >> allWrites >> allBytes >> counted.leastWrites;
  counted.exitWrites = allWrites - counted.writes;
  counted.exitBytes = allBytes - counted.bytes;
  return counted;
}

long HeapAllocations(int passes) {
  ScratchFolder scratch;
  RunOptions options;
  options.directory = scratch.path();
  options.arguments = {"--tool=memcheck", "--vgdb=no",
                       "--log-file=" + scratch.path() + "/valgrind.log", DOPKOD_PROGRAM};
  {
    PtyRun run("/usr/bin/valgrind", options);
    for (int i = 0; i < passes; ++i) {
      if (i > 0 && !BeginNextPass(run, kPatience)) return -1;
      if (!DrivePass(run, "5 7", "-5 -7", "1", "r.txt", kPatience).empty()) return -1;
    }
    run.Type("\x1b");
    run.WaitForExit(2 * kPatience);
  }
  std::string log = testing_support::ReadWholeFile(scratch.path() + "/valgrind.log");
  size_t at = log.find("total heap usage: ");
  if (at == std::string::npos) return -1;
  std::string figure = log.substr(at + 18, log.find(' ', at + 18) - at - 18);
  figure.erase(std::remove(figure.begin(), figure.end(), ','), figure.end());
  return std::stol(figure);
}

// Instructions the program runs under callgrind for `passes` passes answered 2 (none: the first
// prompt only), from start to its way out: all of them, or with `drawing` those spent in the
// renderer only; -1 when a run did not come to its end.
long CountInstructions(int passes, bool drawing) {
  ScratchFolder scratch;
  RunOptions options;
  options.directory = scratch.path();
  options.arguments = {"--tool=callgrind", "--vgdb=no",
                       "--log-file=" + scratch.path() + "/callgrind.log",
                       "--callgrind-out-file=" + scratch.path() + "/callgrind.out"};
  if (drawing) options.arguments.push_back("--toggle-collect=console::RenderChanges*");
  options.arguments.push_back(DOPKOD_PROGRAM);
  {
    PtyRun run("/usr/bin/valgrind", options);
    if (passes == 0 && !run.WaitForText(kFirstPrompt, kPatience)) return -1;
    for (int i = 0; i < passes; ++i) {
      if (i > 0 && !BeginNextPass(run, kPatience)) return -1;
      if (!DrivePass(run, "5 7", "-5 -7", "2", "", kPatience).empty()) return -1;
    }
    // The first prompt has no key that ends the program: a hang-up does.
    if (passes == 0)
      run.HangUp();
    else
      run.Type("\x1b");
    if (run.WaitForExit(2 * kPatience) < 0) return -1;
  }
  std::string log = testing_support::ReadWholeFile(scratch.path() + "/callgrind.log");
  size_t at = log.find("Collected :");
  if (at == std::string::npos) return -1;
  std::string figure = log.substr(at + 11, log.find('\n', at) - at - 11);
  figure.erase(std::remove(figure.begin(), figure.end(), ','), figure.end());
  return std::atol(figure.c_str());
}

// Instructions per drawn pass (the difference between three passes and one, halved), and those
// of a run that ends at the first prompt: start-up, the first screen's drawing among them.
void ReportInstructions() {
  long figures[2][3];  // all, drawing; by passes 0, 1 and 3
  for (bool drawing : {false, true})
    for (int passes : {0, 1, 3}) {
      long n = CountInstructions(passes, drawing);
      if (n < 0) {
        std::printf("instructions per drawn pass: a run under callgrind did not come to its end\n");
        return;
      }
      figures[drawing][passes == 3 ? 2 : passes] = n;
    }
  std::printf(
      "instructions per drawn pass answered 2, counted by callgrind: %ld, %ld of them drawing "
      "(target %ld: an eighth of 16.6 M); started and ended at the first prompt %ld, drawing "
      "the first screen %ld of them\n",
      (figures[0][2] - figures[0][1]) / 2, (figures[1][2] - figures[1][1]) / 2, 16600000L / 8,
      figures[0][0], figures[1][0]);
}

// The echo of each key typed into a line: its bytes, the least in parentheses.
void ReportKeys() {
  PtyRun run(DOPKOD_PROGRAM);
  // The prompt's line end is its own operation: all of it shown before the first key.
  if (!run.WaitFor([](const VirtualTerminal& t) { return t.CursorRow() == 2; }, kPatience)) {
    std::printf("echo bytes per key: the first prompt did not come\n");
    return;
  }
  struct Key {
    const char* name;
    const char* bytes;
    int column;  // where the cursor stands after its echo
    size_t least;
  } keys[] = {{"digit", "5", 2, 1},
              {"blank", " ", 3, 1},
              {"digit", "7", 4, 1},
              {"second digit", "7", 5, 1},
              {"Backspace", "\x7f", 4, 3}};
  std::printf("echo bytes per key:");
  for (const Key& k : keys) {
    size_t before = run.output().size();
    run.Type(k.bytes);
    run.WaitFor([&](const VirtualTerminal& t) { return t.CursorColumn() == k.column; }, 30);
    std::printf(" %s %zu (least %zu);", k.name, run.output().size() - before, k.least);
  }
  std::printf("\n");
}

// What `program` (with `arguments` before its own, an emulator's) shows on a fresh
// pseudo-terminal with `term` up to its first prompt's line end; empty when that never came.
std::string FirstBytes(const std::vector<std::string>& command, const std::string& term) {
  RunOptions options;
  options.directory = "/tmp";
  options.environment = {"TERM=" + term};
  options.arguments.assign(command.begin() + 1, command.end());
  PtyRun run(command[0], options);
  const std::string prompt = kFirstPrompt.substr(0, kFirstPrompt.find(' '));
  if (!run.WaitFor(
          [&](const VirtualTerminal&) {
            size_t at = run.output().find(prompt);
            return at != std::string::npos && run.output().find('\n', at) != std::string::npos;
          },
          kPatience))
    return "";
  return run.output();
}

// Seconds from starting `command` on a fresh pseudo-terminal with `term` until `shown` has
// reached it; a negative value when it never came. The bytes are looked for as they come, so
// both programs pay the same to be read.
double StartUpSeconds(const std::vector<std::string>& command, const std::string& term,
                      const std::string& shown) {
  RunOptions options;
  options.directory = "/tmp";
  options.environment = {"TERM=" + term};
  options.arguments.assign(command.begin() + 1, command.end());
  auto begin = std::chrono::steady_clock::now();
  PtyRun run(command[0], options);
  if (!run.WaitFor(
          [&](const VirtualTerminal&) { return run.output().find(shown) != std::string::npos; },
          kPatience))
    return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The value below which `share` of the values lie (0.5: the median).
double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

struct StartUp {
  double program = 0;  // median seconds
  double trivial = 0;
  double ratio = 0;     // median of the pairs' ratios
  double lowRatio = 0;  // the middle half of the pairs' ratios lies between these
  double highRatio = 0;
};

// The program and the trivial one (`trivial`, given the program's first bytes to show) started
// in turn, run by run, so that whatever the machine does meanwhile weighs on both alike; each
// pair gives its own ratio. `emulator` (or empty) runs both. All zero when a run did not show
// its first line.
StartUp CompareStartUps(const std::vector<std::string>& emulator, const char* program,
                        const char* trivial, const std::string& term, int pairs) {
  std::vector<std::string> programCommand = emulator;
  programCommand.push_back(program);
  std::string first = FirstBytes(programCommand, term);
  if (first.empty()) return {};
  std::vector<std::string> trivialCommand = emulator;
  trivialCommand.insert(trivialCommand.end(), {trivial, first});
  // The first prompt's first word as the terminal gets it (UTF-8), which both show.
  const std::string prompt = kFirstPrompt.substr(0, kFirstPrompt.find(' '));
  std::vector<double> programs, trivials, ratios;
  StartUpSeconds(trivialCommand, term, prompt);  // a first run brings it into the page cache
  for (int i = 0; i < pairs; ++i) {
    double seconds = StartUpSeconds(programCommand, term, prompt);
    double yardstick = StartUpSeconds(trivialCommand, term, prompt);
    if (seconds < 0 || yardstick <= 0) return {};
    programs.push_back(seconds);
    trivials.push_back(yardstick);
    ratios.push_back(seconds / yardstick);
  }
  return {Quantile(programs, 0.5), Quantile(trivials, 0.5), Quantile(ratios, 0.5),
          Quantile(ratios, 0.25), Quantile(ratios, 0.75)};
}

// The start-up of `program` against the static trivial program's, on each of `terms`, in one
// table headed `title`.
void ReportStartUps(const std::string& title, const std::vector<std::string>& emulator,
                    const char* program, const char* trivial, const std::vector<std::string>& terms,
                    int pairs) {
  std::printf("%s\n", title.c_str());
  std::printf("  %-16s %10s %10s %8s %24s\n", "TERM", "program", "trivial", "ratio",
              "median pair ratio (half)");
  for (const std::string& term : terms) {
    StartUp s = CompareStartUps(emulator, program, trivial, term, pairs);
    if (s.trivial <= 0) {
      std::printf("  %-16s a run did not show its first line\n", term.c_str());
      continue;
    }
    std::printf("  %-16s %7.2f ms %7.2f ms %8.2f %10.2f (%.2f to %.2f)\n", term.c_str(),
                s.program * 1000, s.trivial * 1000, s.program / s.trivial, s.ratio, s.lowRatio,
                s.highRatio);
  }
}

// The instructions `command` runs under qemu-aarch64 before it writes its first bytes to the
// terminal (the first prompt, drawn or plain), one translated block an instruction; -1 when
// the first prompt never came.
long EmulatedInstructions(const std::vector<std::string>& command, const std::string& term) {
  ScratchFolder scratch;
  const std::string log = scratch.path() + "/log";
  RunOptions options;
  options.directory = scratch.path();
  options.environment = {"TERM=" + term};
  options.arguments = {"-singlestep", "-d", "exec,nochain,strace", "-D", log};
  options.arguments.insert(options.arguments.end(), command.begin(), command.end());
  const std::string prompt = kFirstPrompt.substr(0, kFirstPrompt.find(' '));
  {
    PtyRun run("/usr/bin/qemu-aarch64", options);
    // The emulator logs a call before it makes it: the write is in the log once its bytes came.
    if (!run.WaitFor(
            [&](const VirtualTerminal&) { return run.output().find(prompt) != std::string::npos; },
            kPatience))
      return -1;
  }
  long instructions = 0;
  for (const std::string& line : testing_support::SplitLines(testing_support::ReadWholeFile(log))) {
    if (line.starts_with("Trace ")) {
      ++instructions;
    } else if (line.find(" write(") != std::string::npos) {
      return instructions;
    }
  }
  return -1;
}

// The arm64 file handed out against its own static trivial program, under qemu-aarch64: the
// start-up's times, and the instructions each runs to its first wait for a key.
void ReportEmulatedStartUp(const char* program, const char* trivial) {
  ReportStartUps(
      "start-up to the first prompt of the arm64 file under qemu-aarch64 against a trivial "
      "static arm64 program (target 1.5):",
      {"/usr/bin/qemu-aarch64"}, program, trivial, {"xterm"}, kStartUpPairs);
  std::string first = FirstBytes({"/usr/bin/qemu-aarch64", program}, "xterm");
  long own = EmulatedInstructions({program}, "xterm");
  long least = EmulatedInstructions({trivial, first}, "xterm");
  std::printf(
      "  instructions to the first prompt's write, TERM=xterm: %ld, the trivial program %ld "
      "(ratio %.2f)\n",
      own, least, least > 0 ? static_cast<double>(own) / static_cast<double>(least) : 0.0);
}

// Whether the tracer's line `line` is a call `call` on the terminal (its descriptor shown with
// its path, strace -y: the controlling terminal, or its pseudo-terminal), and what it returned.
bool TerminalCall(const std::string& line, const std::string& call, long& result) {
  size_t at = line.find(call + "(");
  if (at == std::string::npos || (at > 0 && line[at - 1] != ' ')) return false;
  size_t open = line.find('<', at);
  if (open == std::string::npos ||
      (line.compare(open, 10, "</dev/tty>") != 0 && line.compare(open, 10, "</dev/pts/") != 0))
    return false;
  size_t equals = line.rfind(" = ");  // after the call's closing parenthesis and some blanks
  result = equals == std::string::npos ? -1 : std::atol(line.c_str() + equals + 3);
  return true;
}

// The file handed out, one pass answered 2 under a tracer (a static program takes no preloaded
// library): its writes to the terminal before the last key it reads, and after it (the way out).
void ReportTracedWrites(const char* program) {
  ScratchFolder scratch;
  const std::string trace = scratch.path() + "/trace";
  RunOptions options;
  options.directory = scratch.path();
  options.arguments = {"-f", "-y", "-e", "trace=read,write,writev", "-o", trace, program};
  {
    PtyRun run("/usr/bin/strace", options);
    if (!DrivePass(run, "5 7", "-5 -7", "2", "", kPatience).empty()) {
      std::printf("writes of %s: the pass did not come to its closing prompt\n", program);
      return;
    }
    run.Type("\x1b");
    run.WaitForExit(kPatience);
  }
  long writes = 0, bytes = 0, beforeLastKey = 0, bytesBeforeLastKey = 0, result = 0;
  for (const std::string& line :
       testing_support::SplitLines(testing_support::ReadWholeFile(trace))) {
    if (TerminalCall(line, "read", result) && result > 0) {
      beforeLastKey = writes;
      bytesBeforeLastKey = bytes;
    } else if (TerminalCall(line, "write", result) || TerminalCall(line, "writev", result)) {
      ++writes;
      bytes += result > 0 ? result : 0;
    }
  }
  std::printf(
      "writes of %s, counted by strace: pass answered 2: %ld bytes in %ld writes to the "
      "terminal; the way out's %ld bytes in %ld writes\n",
      program, bytesBeforeLastKey, beforeLastKey, bytes - bytesBeforeLastKey,
      writes - beforeLastKey);
}

// Bytes, writes, instructions, the echo of each key and heap allocations of a pass.
void ReportPasses() {
  for (bool save : {false, true}) {
    size_t least = 0;
    Counted c = PassWithCounts(save, least);
    std::printf(
        "pass answered %d: %ld bytes in %ld writes to the terminal; least %zu bytes; ratio %.3f "
        "(target %s); least %ld writes, one a wait that shows anything (target: equal); the way "
        "out's %ld bytes in %ld writes counted on neither side\n",
        save ? 1 : 2, c.bytes, c.writes, least,
        least > 0 ? static_cast<double>(c.bytes) / static_cast<double>(least) : 0.0,
        save ? "1.2" : "1.2, and 1.02 for this pass", c.leastWrites, c.exitBytes, c.exitWrites);
    if (c.received != static_cast<size_t>(c.bytes))
      std::printf("pass answered %d: the terminal received %zu bytes, not the %ld written\n",
                  save ? 1 : 2, c.received, c.bytes);
  }
  if (access("/usr/bin/valgrind", X_OK) == 0) ReportInstructions();
  ReportKeys();
  if (access("/usr/bin/valgrind", X_OK) == 0) {
    long one = HeapAllocations(1);
    long three = HeapAllocations(3);
    std::printf("heap allocations: one pass %ld, three passes %ld (target: the same)\n", one,
                three);
  } else {
    std::printf("heap allocations: not counted, valgrind is not installed\n");
  }
}

}  // namespace

// With an argument, the file handed out (a static program) is measured too: its start-up on
// four terminals, and its writes through a tracer; with two more, the arm64 file and its
// trivial program, their start-ups under the emulator. With `--start-up` first, start-ups
// alone.
int main(int argc, char** argv) {
  const bool startUpOnly = argc > 1 && std::string(argv[1]) == "--start-up";
  if (startUpOnly) {
    --argc;
    ++argv;
  } else {
    ReportPasses();
  }
  ReportStartUps(
      "start-up to the first prompt of the development build (linked to the shared C library) "
      "against a static trivial program:",
      {}, DOPKOD_PROGRAM, TRIVIAL_PROGRAM, {"xterm", "dumb"}, kStartUpPairs);
  if (argc > 1) {
    ReportStartUps("start-up to the first prompt of the static file handed out, " +
                       std::string(argv[1]) + ", against a static trivial program (target 1.1):",
                   {}, argv[1], TRIVIAL_PROGRAM, {"xterm", "xterm-256color", "linux", "dumb"},
                   kStartUpPairs);
    if (!startUpOnly) ReportTracedWrites(argv[1]);
  }
  if (argc > 3) ReportEmulatedStartUp(argv[2], argv[3]);
}
