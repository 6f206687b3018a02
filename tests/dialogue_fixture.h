// Runs dopkod in a pseudo-terminal in a folder of its own and answers its prompts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "files.h"
#include "pass_driver.h"
#include "pty_harness.h"

namespace testing_support {

class DialogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dopkod-e2e-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

  PtyRun& Start(bool standardOutputApart = false, int rows = 25,
                std::vector<std::string> environment = {}) {
    RunOptions options;
    options.environment = std::move(environment);
    options.directory = dir;
    options.standardOutputToPipe = standardOutputApart;
    options.rows = rows;
    run = std::make_unique<PtyRun>(DOPKOD_PROGRAM, options);
    return *run;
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

  std::string dir;
  std::unique_ptr<PtyRun> run;
};

// The rows of the screen, each with the PC colour of its first character.
struct Row {
  const char* text;
  int colour;
};

}  // namespace testing_support
