// How the program's output reaches its readers. A quick reader, such as a remote shell's server
// that sends each read on as a packet of its own: what the program shows between two waits
// goes out in one write, so a pass takes no more reads than it has keys. Standard output
// shared by the transcript and a report: each keeps its own encoding.
#include <string>

#include "dialogue_fixture.h"

namespace {

using namespace testing_support;

class WritesTest : public DialogueTest {};

struct PassCase {
  const char* name;
  const char* term;
  const char* save;
  const char* fileName;  // typed at the name prompt when the answer saves
};

const PassCase kPasses[] = {
    {"a pass answered 2", "xterm", "2", ""},
    {"a pass answered 1, with its report file", "xterm", "1", "report.txt"},
    {"a terminal that cannot place its cursor", "dumb", "2", ""},
};

TEST_F(WritesTest, APassReachesAQuickReaderInNoMoreReadsThanItHasKeys) {
  for (const PassCase& c : kPasses) {
    SCOPED_TRACE(c.name);
    Start({.environment = {std::string("TERM=") + c.term}});
    Pass("5 7", "-5 -7", c.save, c.fileName);
    // Each answer and its Enter.
    std::string typed = std::string("5 7\r") + "-5 -7\r" + c.save + "\r";
    if (std::string(c.save) == "1") typed += std::string(c.fileName) + "\r";
    EXPECT_LE(run->reads(), static_cast<int>(typed.size()))
        << run->output().size() << " bytes in " << run->reads() << " reads";
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

TEST_F(WritesTest, EscOnALongTypedLineReachesTheReaderInOneRead) {
  Start();
  ASSERT_TRUE(run->WaitForText(kFirstPrompt));
  const std::string line(60, '7');
  run->Type(line);
  ASSERT_TRUE(run->WaitForText(line)) << Screen();
  int before = run->reads();
  run->Type("\x1b");
  ASSERT_TRUE(run->WaitFor([&](const VirtualTerminal& t) {
    return run->RowWith(line) == 0 && t.CursorColumn() == 1;
  })) << Screen();
  EXPECT_EQ(run->reads() - before, 1) << "the 60 rub-outs in one write";
  run->Type("\r5 7\r");  // the rubbed-out line reads as an empty one
  EXPECT_TRUE(run->WaitForText(kSecondPrompt)) << Screen();
}

TEST(PipedStreams, AReportToStandardOutputBesideTheTranscriptIsCodePage866) {
  ScratchFolder scratch;
  PipedResult result = RunPiped(DOPKOD_PROGRAM, "5 7\n-5 -7\n1\n\n\x1b", scratch.path());
  EXPECT_EQ(result.status, 0);
  const std::string report = Fixture("report-5-7.txt");
  const size_t firstEnd = report.find(';') + 1;
  size_t first = result.output.find(report.substr(0, firstEnd));
  ASSERT_NE(first, std::string::npos) << "the first record, as a report file holds it";
  EXPECT_NE(result.output.find(report.substr(firstEnd), first + firstEnd), std::string::npos)
      << "then the second";
  EXPECT_EQ(result.output.find(kFirstPrompt), 0u) << "the transcript in the locale's encoding";
}

}  // namespace
