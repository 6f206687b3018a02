// Under faults and bad input the program keeps its promises: a clear stop with the right code,
// the terminal given back, and every report record completed before a fault still in the file.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <random>

#include "dialogue_fixture.h"

namespace {

using namespace testing_support;

class FaultTest : public DialogueTest {
 protected:
  // A saving pass of 5 7 / -5 -7 into report.txt, with the given fault; returns the status.
  int SavingPass(long faultAt, int error) {
    Start({.standardOutputApart = true,
           .environment = {std::string(DOPKOD_PRELOAD "=") + DOPKOD_FAULT_INJECT,
                           "DOPKOD_FAULT_PATH=report.txt",
                           "DOPKOD_FAULT_AT=" + std::to_string(faultAt),
                           "DOPKOD_FAULT_ERRNO=" + std::to_string(error),
                           "DOPKOD_FAULT_LOG=" + dir + "/faults.log",
                           "ASAN_OPTIONS=verify_asan_link_order=0"}});
    AnswerSavingPass("report.txt");
    if (faultAt == 0) {
      EXPECT_TRUE(run->WaitForText(kClosing));
      run->Type("\x1b");
    }
    return run->WaitForExit();
  }
};

TEST_F(FaultTest, EveryFileOperationOfASavingPassFailingInTurn) {
  ASSERT_EQ(SavingPass(0, 0), 0);
  const std::vector<std::string> operations = SplitLines(File("faults.log"));
  ASSERT_EQ(operations, (std::vector<std::string>{"open", "close", "open", "write 78", "close",
                                                  "open", "write 80", "close"}))
      << "create and empty, then open, write and close for each record";
  const std::string full = Fixture("report-5-7.txt");
  struct Error {
    int number;
    int code;
  } errors[] = {{ENOENT, 2}, {EACCES, 5}, {ENOSPC, 101}, {EIO, 162}, {EMFILE, 4}};
  int injected = 0;
  for (size_t at = 1; at <= operations.size(); ++at) {
    for (const Error& e : errors) {
      SCOPED_TRACE("operation " + std::to_string(at) + " (" + operations[at - 1] + "), errno " +
                   std::to_string(e.number));
      std::remove((dir + "/faults.log").c_str());
      EXPECT_EQ(SavingPass(static_cast<long>(at), e.number), e.code);
      ++injected;
      char message[32];
      std::snprintf(message, sizeof message, "Runtime error %03d at ", e.code);
      EXPECT_TRUE(run->standardOutput().starts_with(message)) << run->standardOutput();
      ExpectGivenBack(*run);
      // The file holds exactly what reached it: a prefix of the two records.
      size_t stored = 0;
      for (const std::string& line : SplitLines(File("faults.log")))
        if (line.starts_with("write ")) stored += std::stoul(line.substr(6));
      std::string report = File("report.txt");
      EXPECT_EQ(report, full.substr(0, stored));
      // A record whose sum the screen went on to show is complete in the file.
      if (run->RowWith("В десятичной системе 5 + 7 =   12") != 0) {
        EXPECT_GE(report.size(), 78u);
      }
      if (run->RowWith("В десятичной системе -5 + -7 =  -12") != 0) {
        EXPECT_EQ(report, full);
      }
    }
  }
  RecordProperty("faults_injected", injected);
}

class SignalTest : public DialogueTest {
 protected:
  // Runs the dialogue up to `step`, then sends `sig`; checks how the program ended.
  void SignalAt(int step, int sig) {
    SCOPED_TRACE("step " + std::to_string(step) + ", signal " + std::to_string(sig));
    std::vector<std::string> environment;
    if (step == kWhileWriting)
      environment = {std::string(DOPKOD_PRELOAD "=") + DOPKOD_FAULT_INJECT,
                     "DOPKOD_HOLD_WRITE_WITH=Число", "ASAN_OPTIONS=verify_asan_link_order=0"};
    Start({.environment = environment});
    const std::string answers[][2] = {{kFirstPrompt, "5 7"},
                                      {kSecondPrompt, "-5 -7"},
                                      {kSaveQuestion, "1"},
                                      {kNamePrompt, "r.txt"}};
    if (step == kRejection) {
      Answer(kFirstPrompt, "99999 1");
      Answer(kSecondPrompt, "-1 -1");
      ASSERT_TRUE(run->WaitForText(PromptRow("range")));
    } else {
      int prompts = step == kWhileWriting ? 4 : step;
      for (int i = 0; i < prompts && i < 4; ++i) Answer(answers[i][0], answers[i][1]);
      const std::string& waitingAt = step < 4 ? answers[step][0] : kClosing;
      if (step == kWhileWriting)
        ASSERT_TRUE(run->WaitForSystemCall(
            Blocking::SignalWait));  // held in the demonstration's first write
      else
        ASSERT_TRUE(run->WaitForText(waitingAt));
    }
    // The prompt on the screen does not yet say that the program reads: the signal comes once
    // it waits for keys.
    if (step != kWhileWriting) {
      ASSERT_TRUE(run->WaitForSystemCall(Blocking::PollForever));
    }
    run->Signal(sig);
    int status = run->WaitForExit(30);
    if (sig == SIGINT) {
      EXPECT_EQ(status, 255);
      EXPECT_NE(run->RowWith("^C"), 0) << Screen();
    } else {
      EXPECT_EQ(status, 128 + sig);
    }
    ExpectGivenBack(*run);
  }
  static constexpr int kClosingStep = 4;
  static constexpr int kRejection = 5;
  static constexpr int kWhileWriting = 6;
};

TEST_F(SignalTest, AtEveryPromptAndWhileWriting) {
  int covered = 0;
  for (int step = 0; step <= kWhileWriting; ++step)
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV}) {
      SignalAt(step, sig);
      ++covered;
    }
  RecordProperty("signal_runs", covered);
}

// Random keys: mostly numbers, blanks and line ends, so that passes get far, with editing
// and function keys among them; now and then junk: letters, Cyrillic, invalid UTF-8, unknown
// escape sequences, long runs. Never '/', so no file name leaves the test's folder.
std::string RandomKeys(std::mt19937& random, size_t length) {
  static const std::vector<std::string> clean = {
      "5 ",      "7 ",       "0 ",     "1 ",        "2 ", "-5 ",  "-7 ",  "31000 ",
      "-31000 ", "-1 ",      "\r",     "\r",        "\n", "\r\n", "\x7f", "\x1b",
      "\x1b[A",  "\x1b[24~", "\x1bOP", "\x1b[1;5D", "\t", "\x03", "\x1a", std::string(1, '\0')};
  static const std::vector<std::string> junk = {
      "a", "$",   "Ж",    "\xff",  "\xd0", "\x80", "x.txt", "\x1b[999;999X", std::string(300, 'z'),
      "+", "12a", "\x01", "99999 "};
  std::string keys;
  while (keys.size() < length) {
    const auto& pieces = random() % 25 == 0 ? junk : clean;
    keys += pieces[random() % pieces.size()];
  }
  return keys;
}

// How the runs of a storm ended, for the record.
void ReportEnds(const char* storm, const std::map<int, int>& ends) {
  std::string summary;
  for (auto [status, count] : ends)
    summary += " " + std::to_string(status) + ":" + std::to_string(count);
  std::printf("%s ended with status:count%s\n", storm, summary.c_str());
}

bool AllowedEnd(int status) {
  for (int allowed : {0, 2, 3, 4, 5, 100, 101, 106, 150, 152, 162, 255})
    if (status == allowed) return true;
  return false;
}

TEST_F(DialogueTest, BadInputStormsInATerminal) {
  std::mt19937 random(866);
  std::map<int, int> ends;
  for (int runNumber = 0; runNumber < 25; ++runNumber) {
    SCOPED_TRACE("run " + std::to_string(runNumber));
    Start();
    ASSERT_TRUE(run->WaitForText(kFirstPrompt));
    run->Type(RandomKeys(random, 400 + random() % 1600));
    // Still waiting for keys after the storm: the break ends it. (A typed Ctrl-\ could reach
    // a program that has just given the terminal back, where it means quit.)
    ASSERT_TRUE(run->EndedOrWaitingForKeys()) << Screen();
    int status = run->status();
    if (status < 0) {
      run->Signal(SIGINT);
      status = run->WaitForExit(20);
    }
    EXPECT_TRUE(AllowedEnd(status)) << "status " << status << "\n" << Screen();
    ExpectGivenBack(*run);
    ++ends[status];
  }
  ReportEnds("terminal storm", ends);
}

TEST(Piped, BadInputStormsFromAPipe) {
  std::mt19937 random(3213);
  ScratchFolder scratch;
  std::map<int, int> ends;
  for (int runNumber = 0; runNumber < 40; ++runNumber) {
    auto result =
        RunPiped(DOPKOD_PROGRAM, RandomKeys(random, 200 + random() % 3000), scratch.path(), 20);
    EXPECT_TRUE(AllowedEnd(result.status)) << "run " << runNumber << ": status " << result.status;
    ++ends[result.status];
  }
  ReportEnds("pipe storm", ends);
}

}  // namespace
