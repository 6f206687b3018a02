// The program on terminals as their database entries describe them: terminals that wrap the
// moment their last column is written, entries that do not speak CSI sequences, and an entry
// without a reset of its own.
#include <filesystem>
#include <fstream>
#include <string>

#include "dialogue_fixture.h"
#include "wrapping_terminal.h"

namespace {

using namespace testing_support;

class TerminalEntriesTest : public DialogueTest {
 protected:
  // Compiles terminal database `entries` (in the database's source form) into a folder of
  // the run's own; returns the environment that makes `term` the run's terminal.
  std::vector<std::string> CompiledEntry(const std::string& entries, const std::string& term) {
    std::string source = dir + "/entries.src";
    std::ofstream(source) << entries;
    std::string database = dir + "/terminfo";
    pid_t pid = Spawn({"/usr/bin/tic", {"-o", database, source}, dir, {}}, {});
    int status = -1;
    EXPECT_TRUE(WaitUntil([&] { return (status = EndedStatus(pid)) >= 0; }, 20));
    EXPECT_EQ(status, 0) << "tic could not compile " << source;
    return {"TERMINFO=" + database, "TERM=" + term};
  }
};

// Where `wrapping` first shows another character or background than `deferring`, with how
// many of their rows differ; empty where they show the same.
std::string FirstDifference(const WrappingTerminal& wrapping, const VirtualTerminal& deferring) {
  std::string first;
  int differing = 0;
  for (int r = 1; r <= deferring.rows(); ++r) {
    std::string where;
    if (wrapping.Row(r) != deferring.Row(r)) where = "the text";
    for (int c = 1; c <= deferring.columns() && where.empty(); ++c)
      if (wrapping.Background(c, r) != deferring.Background(c, r))
        where = "the background of column " + std::to_string(c);
    if (where.empty()) continue;
    if (++differing == 1) first = where + " of row " + std::to_string(r);
  }
  if (differing == 0) return "";
  return first + ", and " + std::to_string(differing) + " rows differ in all";
}

TEST_F(TerminalEntriesTest, ATerminalThatWrapsAtOnceShowsEveryRowAsADeferringOneDoes) {
  // Entries with automatic margins, without the deferred wrap and without a switch for it,
  // and without background colour erase, so that the last cell is painted blank by blank.
  struct Case {
    const char* term;
    int rows;
    int columns;
    int enters;  // before the first answer: 20 scroll an 80 by 25 screen
  } cases[] = {
      {"ansi", 25, 80, 20},   {"ansi", 20, 60, 0},    {"sun", 25, 80, 20},
      {"cygwin", 20, 60, 20}, {"pcansi", 25, 80, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.columns) + "x" +
                 std::to_string(c.rows));
    Start({.rows = c.rows, .columns = c.columns, .environment = {std::string("TERM=") + c.term}});
    ASSERT_EQ(DriveScrollingPass(*run, c.enters, "2"), "") << Screen();
    WrappingTerminal wrapping(c.rows, c.columns);
    wrapping.Feed(run->output());
    const VirtualTerminal& deferring = run->terminal();
    EXPECT_EQ(FirstDifference(wrapping, deferring), "");
    EXPECT_EQ(wrapping.CursorColumn(), deferring.CursorColumn());
    EXPECT_EQ(wrapping.CursorRow(), deferring.CursorRow());
    EXPECT_TRUE(wrapping.unknown().empty()) << testing::PrintToString(wrapping.unknown());
    if (c.enters > 0) {
      EXPECT_EQ(deferring.Row(c.rows), kClosing) << "the screen has scrolled";
    }
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}

TEST_F(TerminalEntriesTest, AnEntryThatDoesNotSpeakCsiGetsPlainTextAndNoEscapeByte) {
  struct Case {
    const char* what;
    const char* entries;  // compiled for the run; none: the system's own
    const char* term;
  } cases[] = {
      {"cursor addressing of its own", nullptr, "vt52"},
      {"a clear of its own",
       "plainclear|a terminal that clears with a form feed,\n"
       "\tam, cols#80, lines#24,\n"
       "\tbel=^G, clear=^L, cr=\\r, cup=\\E[%i%p1%d;%p2%dH, cud1=\\n, ind=\\n,\n",
       "plainclear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> environment = {std::string("TERM=") + c.term};
    if (c.entries != nullptr) environment = CompiledEntry(c.entries, c.term);
    Start({.environment = environment});
    Pass("5 7", "-5 -7", "2");
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
    EXPECT_EQ(run->output().find('\x1b'), std::string::npos) << run->output();
    EXPECT_EQ(run->terminal().Row(1), kFirstPrompt);
  }
}

// The system's compiled entry of `term`, as its bytes.
std::string SystemEntry(const std::string& term) {
  std::string bytes = SystemTerminalEntry(term);
  if (bytes.empty()) ADD_FAILURE() << "the system has no entry " << term;
  return bytes;
}

TEST_F(TerminalEntriesTest, ADamagedEntryNeverStopsTheStartAndOneNotWholeCountsAsNone) {
  struct Case {
    const char* what;
    const char* from;  // the system entry damaged
    const char* as;    // the name it is put under, and TERM
    size_t length;     // where it is cut: npos for not at all
    size_t at;         // the byte changed, or npos
    uint8_t value;
    bool drawn;  // whether the screen is drawn, as on a terminal the program does not know
  } cases[] = {
      // Changes after the capabilities the program reads, which the library's own reader
      // crashed on.
      {"a name's offset changed", "xterm-256color", "xterm-256color", std::string::npos, 2863, 0x5c,
       true},
      {"a bit flipped", "xterm-256color", "xterm-256color", std::string::npos, 2821, 32, true},
      {"the extended part cut short", "xterm-256color", "xterm-256color", 3000, std::string::npos,
       0, true},
      // Changes within them: no whole entry, so a terminal the program does not know.
      {"the header cut short", "xterm-256color", "damaged", 11, std::string::npos, 0, true},
      {"the strings cut short", "vt52", "damaged", 300, std::string::npos, 0, true},
      {"the last byte missing", "dumb", "damaged", SystemEntry("dumb").size() - 1,
       std::string::npos, 0, true},
      {"another magic", "vt52", "damaged", std::string::npos, 1, 0x03, true},
      {"whole, for comparison", "vt52", "damaged", std::string::npos, std::string::npos, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = SystemEntry(c.from);
    if (c.length != std::string::npos) bytes.resize(c.length);
    if (c.at != std::string::npos) bytes[c.at] = static_cast<char>(c.value);
    std::string database = dir + "/damaged-" + std::to_string(&c - cases);
    std::filesystem::create_directories(database + "/" + c.as[0]);
    std::ofstream(database + "/" + c.as[0] + "/" + c.as, std::ios::binary) << bytes;
    Start({.environment = {"TERMINFO=" + database, std::string("TERM=") + c.as}});
    Pass("5 7", "-5 -7", "2");
    run->Type("\x1b");
    EXPECT_EQ(run->WaitForExit(), 0);
    EXPECT_EQ(run->terminal().Row(1), kFirstPrompt);
    EXPECT_EQ(run->output().find("\x1b[2J") != std::string::npos, c.drawn);
  }
}

TEST_F(TerminalEntriesTest, WithoutAResetOfItsOwnTheColoursAreResetAtTheWayOut) {
  std::vector<std::string> environment = CompiledEntry(
      "nosgr0|a terminal without a reset of its attributes,\n"
      "\tam, xenl, cols#80, lines#24,\n"
      "\tbel=^G, clear=\\E[H\\E[2J, cr=\\r, cup=\\E[%i%p1%d;%p2%dH,\n"
      "\tcud1=\\n, ind=\\n, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n",
      "nosgr0");
  Start({.environment = environment});
  Pass("5 7", "-5 -7", "2");
  ASSERT_EQ(run->terminal().Foreground(1, run->RowWith(kClosing)), 14);
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
  EXPECT_TRUE(run->terminal().PenIsDefault()) << "text after the program is not yellow";
  EXPECT_TRUE(run->output().ends_with("Esc\x1b[0m\r\n"))
      << testing::PrintToString(run->output().substr(run->output().size() - 20));
}

}  // namespace
