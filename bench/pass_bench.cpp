// Figures of one pass on a pseudo-terminal: bytes and write calls to the terminal against the
// least that could show the same screen, heap allocations for one and three passes, and
// start-up to the first prompt against a trivial program's.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "pty_harness.h"

using testing_support::PtyRun;
using testing_support::RunOptions;
using testing_support::VirtualTerminal;

namespace {

const char* kFirstPrompt = "Введите два положительных";
const char* kClosing = "Для выхода из программы нажмите Esc";

std::string Scratch() {
  char pattern[] = "/tmp/dopkod-bench-XXXXXX";
  return mkdtemp(pattern);
}

bool Answer(PtyRun& run, const char* prompt, const std::string& line) {
  if (!run.WaitForText(prompt, 60)) return false;
  run.Type(line + "\r");
  return true;
}

bool Pass(PtyRun& run, bool save) {
  return Answer(run, kFirstPrompt, "5 7") && Answer(run, "отрицательных", "-5 -7") &&
         Answer(run, "Сохранить", save ? "1" : "2") &&
         (!save || Answer(run, "Введите путь", "report.txt")) && run.WaitForText(kClosing, 60);
}

// The fewest bytes that show this screen: its text in the terminal's encoding, a line end per
// row, the shortest SGR wherever the colour changes, and one clear.
size_t LeastBytes(const VirtualTerminal& t) {
  int lastRow = 0;
  for (int r = 1; r <= t.rows(); ++r)
    if (!t.Row(r).empty()) lastRow = r;
  size_t bytes = 4;  // ESC [ 2 J
  int pen = -1;
  for (int r = 1; r <= lastRow; ++r) {
    std::string row = t.Row(r);
    bytes += row.size() + 2;
    int column = 0;
    for (size_t i = 0; i < row.size(); ++i) {
      if ((static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;  // inside a character
      ++column;
      if (row[i] == ' ') continue;  // a blank shows no colour of its own
      int c = column;
      int fg = t.Foreground(c, r);
      int colour = fg + (t.Blink(c, r) ? 100 : 0);
      if (colour == pen) continue;
      bytes += (t.Blink(c, r) ? 7 : 5);  // ESC [ 9 2 m, or with "5;" for blink
      pen = colour;
    }
  }
  return bytes;
}

struct Counted {
  long writes = 0;
  long bytes = 0;
};

Counted PassWithCounts(bool save, size_t& least, size_t& seen) {
  std::string dir = Scratch();
  RunOptions options;
  options.directory = dir;
  options.environment = {std::string("LD_PRELOAD=") + COUNT_WRITES,
                         "DOPKOD_BENCH_WRITES=" + dir + "/writes"};
  Counted counted;
  {
    PtyRun run(DOPKOD_PROGRAM, options);
    if (!Pass(run, save)) return counted;
    least = LeastBytes(run.terminal());
    seen = run.output().size();
    run.Type("\x1b");
    run.WaitForExit(60);
  }
  std::istringstream(testing_support::ReadWholeFile(dir + "/writes")) >> counted.writes >>
      counted.bytes;
  return counted;
}

long HeapAllocations(int passes) {
  std::string dir = Scratch();
  RunOptions options;
  options.directory = dir;
  options.arguments = {"--tool=memcheck", "--log-file=" + dir + "/valgrind.log", DOPKOD_PROGRAM};
  {
    PtyRun run("/usr/bin/valgrind", options);
    for (int i = 0; i < passes; ++i) {
      if (i > 0) {
        run.Type("\r");
        run.WaitFor([&](const VirtualTerminal&) { return run.RowWith(kClosing) == 0; }, 60);
      }
      if (!Answer(run, kFirstPrompt, "5 7") || !Answer(run, "отрицательных", "-5 -7") ||
          !Answer(run, "Сохранить", "1") || !Answer(run, "Введите путь", "r.txt") ||
          !run.WaitForText(kClosing, 60))
        return -1;
    }
    run.Type("\x1b");
    run.WaitForExit(120);
  }
  std::string log = testing_support::ReadWholeFile(dir + "/valgrind.log");
  size_t at = log.find("total heap usage: ");
  if (at == std::string::npos) return -1;
  std::string figure = log.substr(at + 18, log.find(' ', at + 18) - at - 18);
  figure.erase(std::remove(figure.begin(), figure.end(), ','), figure.end());
  return std::stol(figure);
}

double StartUpSeconds(const char* program, const char* shown) {
  std::vector<double> times;
  for (int i = 0; i < 41; ++i) {
    auto begin = std::chrono::steady_clock::now();
    PtyRun run(program);
    if (!run.WaitForText(shown, 30)) return -1;
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  for (bool save : {false, true}) {
    size_t least = 0, seen = 0;  // seen: what the terminal received, as a cross-check
    Counted c = PassWithCounts(save, least, seen);
    std::printf(
        "pass answered %d: %ld bytes in %ld writes to the terminal; least %zu bytes; ratio %.3f "
        "(target 1.2)\n",
        save ? 1 : 2, c.bytes, c.writes, least,
        least > 0 ? static_cast<double>(c.bytes) / static_cast<double>(least) : 0.0);
  }
  if (access("/usr/bin/valgrind", X_OK) == 0) {
    long one = HeapAllocations(1);
    long three = HeapAllocations(3);
    std::printf("heap allocations: one pass %ld, three passes %ld (target: the same)\n", one,
                three);
  } else {
    std::printf("heap allocations: valgrind not installed\n");
  }
  double program = StartUpSeconds(DOPKOD_PROGRAM, kFirstPrompt);
  double trivial = StartUpSeconds(TRIVIAL_PROGRAM, "ready");
  std::printf(
      "start-up to the first prompt: %.2f ms, a trivial program %.2f ms, ratio %.2f (target 1.5)\n",
      program * 1000, trivial * 1000, trivial > 0 ? program / trivial : 0.0);
}
