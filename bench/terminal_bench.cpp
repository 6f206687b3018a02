// Figures of the terminal's side: the bytes of one pass and of each typed key against the
// least that shows the same, and start-up to the first prompt against a trivial program's,
// with the terminal database read (TERM=xterm) and without cursor addressing (TERM=dumb).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "least_bytes.h"
#include "pty_harness.h"

using testing_support::PtyRun;
using testing_support::RunOptions;
using testing_support::VirtualTerminal;

namespace {

const char* kFirstPrompt = "Введите два положительных";
const char* kClosing = "Для выхода из программы нажмите Esc";

RunOptions On(const std::string& term) {
  RunOptions options;
  options.directory = "/tmp";
  options.environment = {"TERM=" + term};
  return options;
}

bool Answer(PtyRun& run, const char* prompt, const std::string& line) {
  if (!run.WaitForText(prompt, 60)) return false;
  run.Type(line + "\r");
  return true;
}

// One pass to its closing prompt: what the terminal received for it, without the modes set
// at start and given back at the end, against the least.
void ReportPass() {
  PtyRun run(DOPKOD_PROGRAM, On("xterm"));
  if (!Answer(run, kFirstPrompt, "5 7") || !Answer(run, "отрицательных", "-5 -7") ||
      !Answer(run, "Сохранить", "2") || !run.WaitForText(kClosing, 60)) {
    std::printf("pass: did not reach the closing prompt\n");
    return;
  }
  size_t least = bench::LeastBytes(run.terminal());
  size_t sent = run.output().size();
  std::printf("pass answered 2: %zu bytes shown, least %zu, ratio %.3f (target 1.02)\n", sent,
              least, static_cast<double>(sent) / static_cast<double>(least));
  run.Type("\x1b");
  run.WaitForExit(60);
}

// The echo of each key typed into a line: its bytes, the least in parentheses.
void ReportKeys() {
  PtyRun run(DOPKOD_PROGRAM, On("xterm"));
  // The prompt's line end is its own operation: all of it shown before the first key.
  if (!run.WaitFor([](const VirtualTerminal& t) { return t.CursorRow() == 2; }, 60)) return;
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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The time from the start of `program` until `shown` has reached its terminal; -1 when it
// did not. The bytes are looked for as they come, so both programs pay the same to be read.
double StartUp(const char* program, const std::string& term, const std::string& shown) {
  auto begin = std::chrono::steady_clock::now();
  PtyRun run(program, On(term));
  if (!run.WaitFor(
          [&](const VirtualTerminal&) { return run.output().find(shown) != std::string::npos; },
          30))
    return -1;
  return Seconds(begin);
}

// Start-up to the first prompt, median of runs alternating with the trivial program's.
void ReportStartUp(const std::string& term) {
  std::vector<double> program, trivial;
  // The first prompt's first word as the terminal gets it (UTF-8).
  const std::string prompt = "Введите";
  for (int i = 0; i < 101; ++i) {
    program.push_back(StartUp(DOPKOD_PROGRAM, term, prompt));
    trivial.push_back(StartUp(TRIVIAL_PROGRAM, term, "ready"));
  }
  if (std::count(program.begin(), program.end(), -1.0) +
          std::count(trivial.begin(), trivial.end(), -1.0) >
      0) {
    std::printf("start-up with TERM=%s: a run did not show its first line\n", term.c_str());
    return;
  }
  std::sort(program.begin(), program.end());
  std::sort(trivial.begin(), trivial.end());
  double p = program[program.size() / 2];
  double t = trivial[trivial.size() / 2];
  std::printf(
      "start-up with TERM=%s: %.2f ms, a trivial program %.2f ms, ratio %.2f (target 1.2)\n",
      term.c_str(), p * 1000, t * 1000, p / t);
}

}  // namespace

int main() {
  ReportPass();
  ReportKeys();
  for (const char* term : {"xterm", "dumb"}) ReportStartUp(term);
}
