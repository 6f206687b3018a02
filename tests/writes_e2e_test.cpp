// How the program's output reaches its readers. A quick reader, such as a remote shell's server
// that sends each read on as a packet of its own: what the program shows between two waits
// goes out in one write, so a pass takes no more reads than it has keys. Standard output
// shared by the transcript and a report: one encoding throughout.
#include <string>

#include "dialogue_fixture.h"
#include "text_codes.h"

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

// A report with an empty name, on standard output that carries the transcript too: the
// records are part of what the console shows, in the transcript's encoding and its lines (LF
// ends, no trailing blanks), where the pass writes them.
TEST(PipedStreams, AReportToStandardOutputBesideTheTranscriptIsInTheTranscriptsEncoding) {
  ScratchFolder scratch;
  PipedResult result = RunPiped(DOPKOD_PROGRAM, "5 7\n-5 -7\n1\n\n\x1b", scratch.path());
  EXPECT_EQ(result.status, 0);
  std::string checked;
  EXPECT_TRUE(Convert("UTF-8", "UTF-8", result.output, checked)) << "one encoding throughout";
  EXPECT_EQ(result.output.find(kFirstPrompt), 0u);
  std::string report;
  ASSERT_TRUE(Convert("CP866", "UTF-8", Fixture("report-5-7.txt"), report));
  const size_t firstEnd = report.find(';') + 1;
  size_t at = 0;
  for (const std::string& record : {report.substr(0, firstEnd), report.substr(firstEnd)}) {
    // Each record's line end as the transcript ends a line.
    std::string shown = record;
    shown.replace(shown.find(" \r\n"), 3, "\n");
    at = result.output.find(shown, at);
    ASSERT_NE(at, std::string::npos) << "the record\n" << shown << "\nin\n" << result.output;
  }
  EXPECT_LT(at, result.output.find(PromptRow("restart")))
      << "the records in their place, before the closing prompt";
}

}  // namespace
