// Runs the worked saving pass (5 7, -5 -7, saved to report.txt, then Esc) in a pseudo-terminal
// for two commands, a reference and a candidate (the static program in another root, say), and
// compares what they leave: the screen cell by cell at the closing prompt (characters, colours,
// blink, the cursor), the exit status, and each report's bytes against the golden report.
//
//   same_pass [--charset NAME] [--both NAME=VALUE]... [--reference-only NAME=VALUE]...
//             REFERENCE_FOLDER CANDIDATE_FOLDER REFERENCE_COMMAND... -- CANDIDATE_COMMAND...
//
// The terminal shows the character set NAME (iconv's name; UTF-8 when not named). The
// reference runs in REFERENCE_FOLDER; each program's report lands in its own folder (the
// candidate's is where a command that changes its root leaves it). Exits 0 when all is the
// same, 1 with each difference on standard error, 2 on a wrong command line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "pass_driver.h"
#include "pty_harness.h"

using testing_support::DrivePass;
using testing_support::PtyRun;
using testing_support::ReadWholeFile;
using testing_support::RunOptions;
using testing_support::VirtualTerminal;

namespace {

constexpr double kPatience = 10;  // seconds for each prompt, under an emulator too

struct Side {
  std::string name;
  std::vector<std::string> command;
  std::string folder;  // where its report.txt lands
  RunOptions options;
};

// What one run left: its screen at the closing prompt, its status and its report.
struct Outcome {
  std::vector<std::string> rows;
  std::vector<std::vector<std::string>> colours;  // each row's cells' colours and blink
  int cursorRow = 0;
  int cursorColumn = 0;
  int status = -1;
  std::string report;
  std::string missed;  // the prompt that did not come, if any
};

// Each cell's colours: foreground and background, and "b" where it blinks.
std::vector<std::string> CellColours(const VirtualTerminal& t, int row) {
  std::vector<std::string> colours;
  for (int column = 1; column <= t.columns(); ++column) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "%d/%d%s", t.Foreground(column, row),
                  t.Background(column, row), t.Blink(column, row) ? "b" : "");
    colours.emplace_back(cell);
  }
  return colours;
}

Outcome Run(const Side& side) {
  Outcome outcome;
  std::remove((side.folder + "/report.txt").c_str());
  RunOptions options = side.options;
  options.arguments.assign(side.command.begin() + 1, side.command.end());
  PtyRun run(side.command[0], options);
  outcome.missed = DrivePass(run, "5 7", "-5 -7", "1", "report.txt", kPatience);
  const VirtualTerminal& t = run.terminal();
  for (int row = 1; row <= t.rows(); ++row) {
    outcome.rows.push_back(t.Row(row));
    outcome.colours.push_back(CellColours(t, row));
  }
  outcome.cursorRow = t.CursorRow();
  outcome.cursorColumn = t.CursorColumn();
  run.Type("\x1b");
  outcome.status = run.WaitForExit(kPatience);
  outcome.report = ReadWholeFile(side.folder + "/report.txt");
  return outcome;
}

int Usage() {
  std::fprintf(stderr,
               "usage: same_pass [--charset NAME] [--both NAME=VALUE]... [--reference-only "
               "NAME=VALUE]... REFERENCE_FOLDER CANDIDATE_FOLDER REFERENCE... -- CANDIDATE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Side reference, candidate;
  reference.name = "the reference";
  candidate.name = "the candidate";
  int at = 1;
  for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0 && argv[at][2] != '\0'; at += 2) {
    std::string option = argv[at], value = argv[at + 1];
    if (option == "--charset") {
      reference.options.terminalCharset = candidate.options.terminalCharset = value;
    } else if (option == "--both") {
      reference.options.environment.push_back(value);
      candidate.options.environment.push_back(value);
    } else if (option == "--reference-only") {
      reference.options.environment.push_back(value);
    } else {
      return Usage();
    }
  }
  if (argc - at < 5) return Usage();
  reference.folder = reference.options.directory = argv[at++];
  candidate.folder = argv[at++];
  std::vector<std::string>* command = &reference.command;
  for (; at < argc; ++at) {
    if (std::strcmp(argv[at], "--") == 0 && command == &reference.command) {
      command = &candidate.command;
      continue;
    }
    command->push_back(argv[at]);
  }
  if (reference.command.empty() || candidate.command.empty()) return Usage();
  // The reference starts in its own folder: a program named from here is named in full.
  if (reference.command[0].find('/') != std::string::npos)
    reference.command[0] = std::filesystem::absolute(reference.command[0]);

  const std::string golden = ReadWholeFile(std::string(DOPKOD_FIXTURES) + "/report-5-7.txt");
  Outcome expected = Run(reference);
  Outcome found = Run(candidate);
  int differences = 0;
  auto differ = [&](const std::string& what) {
    std::fprintf(stderr, "same_pass: %s\n", what.c_str());
    ++differences;
  };
  for (const Side* side : {&reference, &candidate}) {
    const Outcome& o = side == &reference ? expected : found;
    if (!o.missed.empty()) differ(side->name + " never showed \"" + o.missed + "\"");
    if (o.status != 0) differ(side->name + " ended with " + std::to_string(o.status));
    if (o.report != golden)
      differ(side->name + "'s report has " + std::to_string(o.report.size()) +
             " bytes, not the golden " + std::to_string(golden.size()));
  }
  for (size_t row = 0; row < expected.rows.size(); ++row) {
    std::string number = std::to_string(row + 1);
    if (found.rows[row] != expected.rows[row])
      differ("row " + number + ": \"" + found.rows[row] + "\", not \"" + expected.rows[row] + "\"");
    for (size_t column = 0; column < expected.colours[row].size(); ++column) {
      if (found.colours[row][column] == expected.colours[row][column]) continue;
      differ("row " + number + ", column " + std::to_string(column + 1) + ": colours " +
             found.colours[row][column] + ", not " + expected.colours[row][column]);
      break;
    }
  }
  if (found.cursorRow != expected.cursorRow || found.cursorColumn != expected.cursorColumn)
    differ("the cursor at " + std::to_string(found.cursorRow) + "," +
           std::to_string(found.cursorColumn) + ", not " + std::to_string(expected.cursorRow) +
           "," + std::to_string(expected.cursorColumn));
  return differences == 0 ? 0 : 1;
}
