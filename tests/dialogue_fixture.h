// Runs dopkod in a pseudo-terminal in a folder of its own and answers its prompts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "pass_driver.h"
#include "pty_harness.h"

namespace testing_support {

// Expects the program to have given its terminal back: modes, autowrap and colours.
inline void ExpectGivenBack(const PtyRun& run) {
  EXPECT_EQ(WhatIsNotGivenBack(run), "");
}

// How a dialogue test starts the program.
struct DialogueOptions {
  bool standardOutputApart = false;           // standard output to a pipe of its own
  int rows = 25;                              // the terminal's height
  int columns = 80;                           // and its width
  std::vector<std::string> environment = {};  // NAME=value, over the harness's defaults
  bool controllingTerminal = true;            // the terminal is the program's controlling one
};

class DialogueTest : public ::testing::Test {
 protected:
  // The program a test starts: the one under test, or the development build where `settings`
  // preload a library (the faults, a write held up), which only that build loads; a static
  // program under test loads none.
  static const char* ProgramFor(const std::string& settings) {
    if (PreloadReachesProgram() || settings.find(DOPKOD_PRELOAD "=") == std::string::npos)
      return DOPKOD_PROGRAM;
    return DOPKOD_BUILT_PROGRAM;
  }

  PtyRun& Start(const DialogueOptions& options = {}) {
    RunOptions run_options;
    run_options.environment = options.environment;
    run_options.directory = dir;
    run_options.standardOutputToPipe = options.standardOutputApart;
    run_options.rows = options.rows;
    run_options.columns = options.columns;
    run_options.controllingTerminal = options.controllingTerminal;
    std::string settings;
    for (const std::string& setting : options.environment) settings += setting + " ";
    run = std::make_unique<PtyRun>(ProgramFor(settings), run_options);
    return *run;
  }

  // Runs the program in the terminal through `sh -c line`, where "$0" is the program: the
  // shell sets up its standard streams, then becomes the program.
  PtyRun& StartThrough(const std::string& line) {
    RunOptions options;
    options.directory = dir;
    options.arguments = {"-c", line, ProgramFor(line)};
    run = std::make_unique<PtyRun>("/bin/sh", options);
    return *run;
  }

  // Runs the program in a session of its own, so that its terminal is not its controlling one.
  PtyRun& StartInASessionOfItsOwn(std::vector<std::string> environment = {}) {
    RunOptions options;
    options.directory = dir;
    options.arguments = {"-w", DOPKOD_PROGRAM};
    options.environment = std::move(environment);
    run = std::make_unique<PtyRun>("/usr/bin/setsid", options);
    return *run;
  }

  // Types `key` where its echo cannot get out; true once the program has read it and waits
  // for room to echo it.
  bool TypeKeyWhoseEchoWaits(const std::string& key) {
    pid_t pid = run->pid();
    std::string readBefore = ProcField(pid, "io", 1);  // the bytes it has read so far
    run->Type(key);
    return WaitUntil(
        [&] { return ProcField(pid, "io", 1) != readBefore && BlockedIn(pid, Blocking::Poll); },
        10);
  }

  // Waits for `prompt` on the screen, then types `line` and Enter.
  void Answer(const std::string& prompt, const std::string& line) {
    ASSERT_TRUE(AnswerPrompt(*run, prompt, line)) << "waiting for " << prompt << "\n" << Screen();
  }

  // One pass up to the closing prompt, with the answers given.
  void Pass(const std::string& positives, const std::string& negatives, const std::string& save,
            const std::string& name = "") {
    std::string missed = DrivePass(*run, positives, negatives, save, name);
    ASSERT_EQ(missed, "") << "waiting for " << missed << "\n" << Screen();
  }

  // Answers a saving pass of 5 7 and -5 -7 up to its name prompt, and `name` there; what
  // comes after it is the test's to wait for.
  void AnswerSavingPass(const std::string& name) {
    Answer(kFirstPrompt, "5 7");
    Answer(kSecondPrompt, "-5 -7");
    Answer(kSaveQuestion, "1");
    Answer(kNamePrompt, name);
  }

  // Enter at the closing prompt, then the next pass's cleared screen with its first prompt.
  void Again() { ASSERT_TRUE(BeginNextPass(*run)) << Screen(); }

  std::string Screen() const {
    std::string s;
    for (int r = 1; r <= run->terminal().rows(); ++r) s += run->terminal().Row(r) + "\n";
    return s;
  }

  std::string File(const std::string& name) const { return ReadWholeFile(dir + "/" + name); }
  bool Exists(const std::string& name) const {
    return access((dir + "/" + name).c_str(), F_OK) == 0;
  }

  ScratchFolder scratch;
  const std::string dir = scratch.path();
  std::unique_ptr<PtyRun> run;  // ends before the folder goes
};

// A row of the screen, with the PC colour of its first character.
struct Row {
  std::string text;
  int colour;
};

// The rows of a golden file of lines "colour<TAB>text".
inline std::vector<Row> FixtureRows(const std::string& name) {
  std::vector<Row> rows;
  for (auto& [colour, text] : FixtureTable(name)) rows.push_back({text, std::stoi(colour)});
  return rows;
}

}  // namespace testing_support
