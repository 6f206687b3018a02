// The console streams on a fake terminal: number reading, text reading, the line editor,
// keys, write formats and the sticky pending error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "fake_device.h"

namespace console {
namespace {

using testing_support::Cp866;
using testing_support::FakeDevice;
using testing_support::ScreenRow;
using testing_support::StartConsole;

class StreamsTest : public ::testing::Test {
 protected:
  // Assigning a fresh FakeDevice drops the keys and output of the case before, so a test can call
  // this once per loop pass.
  void Type(const std::string& keys) {
    device = FakeDevice{};
    device.input = keys;
    StartConsole(device);
  }
  // Gives the whole buffered line from its first byte up to `fill`, whatever `position` is, so
  // bytes already read and the closing CR LF are included.
  std::string Line() const {
    return std::string(reinterpret_cast<const char*>(ConsoleInput.buffer),
                       static_cast<size_t>(ConsoleInput.fill));
  }
  // A member rather than a local of Type, because reads after Type returns still draw on it and
  // tests inspect it afterwards.
  FakeDevice device;
};

TEST_F(StreamsTest, TwoIntegersOnOneLineOnTwoLinesOrAfterEmptyLines) {
  // ReadInteger skips every byte up to ' ', CR and LF included, and fetches another line when one
  // is used up. In "5\n7\n" the second read steps over the CR LF left behind the 5 and then asks
  // for the line with the 7. The 9 of the last case is never parsed; ReadLineEnd discards it.
  for (const char* typed : {"5 7\n", "5\n7\n", "\n\n  5\t\n\n7\n", "5 7 9\n"}) {
    Type(typed);
    int32_t a = ReadInteger(ConsoleInput);
    int32_t b = ReadInteger(ConsoleInput);
    ReadLineEnd(ConsoleInput);
    EXPECT_EQ(PendingIoError, 0) << typed;
    EXPECT_EQ(a, 5) << testing::PrintToString(typed);
    EXPECT_EQ(b, 7) << testing::PrintToString(typed);
    EXPECT_EQ(ConsoleInput.position, ConsoleInput.fill) << "the rest of the line is gone";
  }
}

TEST_F(StreamsTest, ARunOf33CharactersIsTwoTokens) {
  // A token ends after 32 characters even without a blank. The first read takes the 32 zeros and
  // gives 0, and the second starts right at the 7.
  Type(std::string(32, '0') + "7\n");
  EXPECT_EQ(ReadInteger(ConsoleInput), 0);
  EXPECT_EQ(ReadInteger(ConsoleInput), 7);
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(StreamsTest, ABadTokenFailsAndLaterReadsDoNothing) {
  // 2147483648 is one more than an int32_t can hold. The last case is a single CP866 byte above '
  // ', so it starts a token instead of being skipped as a blank.
  for (const char* typed : {"12a 5\n", "1.5\n", "2147483648\n", "\xd0\x96\n"}) {
    Type(typed);
    EXPECT_EQ(ReadInteger(ConsoleInput), 0) << typed;
    EXPECT_EQ(PendingIoError, 106) << typed;
    EXPECT_EQ(ReadInteger(ConsoleInput), 0) << "no read after a failure";
    ReadLineEnd(ConsoleInput);
    // The text starts out non-empty to show that ReadText empties it before checking for the
    // pending error.
    ShortText text = ToShortText("x"_cp866);
    ReadText(ConsoleInput, text, 79);
    EXPECT_EQ(text.length, 0);
    EXPECT_EQ(PendingIoError, 106) << "the first failure sticks";
    EXPECT_EQ(device.inputPosition, device.input.size());
  }
}

TEST_F(StreamsTest, ReadLineEndWaitsForANewLineOnlyWhenTheLineIsUsedUp) {
  Type("5\nnext\nlast\n");
  // Leaves `position` on the CR behind the 5, so the line is not used up yet and the next
  // ReadLineEnd needs no new one.
  ReadInteger(ConsoleInput);
  ReadLineEnd(ConsoleInput);  // only the rest of "5"
  ShortText text;
  ReadText(ConsoleInput, text, 79);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text.bytes), text.length), "next");
  // ReadText stopped at the CR of "next", so this call only steps over that CR LF. The call after
  // it finds nothing left and has to fetch "last".
  ReadLineEnd(ConsoleInput);
  ReadLineEnd(ConsoleInput);  // a whole new line, skipped
  EXPECT_EQ(Line(), "last\r\n");
  EXPECT_EQ(ConsoleInput.position, ConsoleInput.fill);
}

TEST_F(StreamsTest, ReadTextTakesAtMost79AndKeepsBlanks) {
  // 2 blanks and 98 letters make 100 bytes; the read takes 79 and leaves 21 before the CR.
  std::string long_line = "  " + std::string(98, 'n');
  Type(long_line + "\n");
  ShortText text;
  ReadText(ConsoleInput, text, 79);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text.bytes), text.length), long_line.substr(0, 79));
  ReadLineEnd(ConsoleInput);
  EXPECT_EQ(ConsoleInput.position, ConsoleInput.fill) << "the other 21 are discarded";
  Type("\n");
  // The buffer holds just CR LF, so the read stops at once, and the 79 bytes from the earlier read
  // must not remain in `text`.
  ReadText(ConsoleInput, text, 79);
  EXPECT_EQ(text.length, 0) << "an empty line is an empty text";
}

TEST_F(StreamsTest, LineEditorKeys) {
  struct Case {
    // A std::string built with an explicit length keeps a zero byte among the keys. Literals are
    // split after some hex escapes because a following letter such as 'c' would be read as another
    // hex digit.
    std::string keys;
    std::string line;
  } cases[] = {
      {std::string(130, 'a') + "\r", std::string(126, 'a') + "\r\n"},  // the 127th is ignored
      {"\x7f\x7f"
       "ab\x7f"
       "c\r",
       "ac\r\n"},             // Backspace on an empty line does nothing
      {"abc\x1b\r", "\r\n"},  // Esc removes everything typed
      {"a\tb\x03\x1a\x1b[A\x1bOP\x01"
       "c\r",
       "abc\r\n"},                                   // Tab, Ctrl-C, Ctrl-Z, keys, control
      {std::string("\0\x03x\r", 4), "x\r\n"},        // Ctrl-@ is 0 then 3: both ignored
      {"\xd0\x96\xe2\x82\xac\xff!\r", "\x86!\r\n"},  // no code for the euro sign nor for 0xFF
  };
  for (const Case& c : cases) {
    Type(c.keys);
    ReadConsoleLine();
    EXPECT_EQ(Line(), c.line) << testing::PrintToString(c.keys);
    // The editor must leave the position at the start, or the reads that follow would miss the
    // first bytes of the line.
    EXPECT_EQ(ConsoleInput.position, 0);
  }
}

TEST_F(StreamsTest, LineEditorEchoesAndRubsOut) {
  // Sets the keys directly, because Type does not pass the output style that this test needs.
  device.input =
      "ab\x7f"
      "c\r";
  StartConsole(device, OutputStyle::Drawn);
  ReadConsoleLine();
  EXPECT_EQ(ScreenRow(1), "ac");
  EXPECT_EQ(Screen().row, 2);
  EXPECT_EQ(Screen().column, 1);
}

TEST_F(StreamsTest, ReadKeyCodes) {
  Type(
      "\r\x1b\x03\x1b[A"
      "a\x1b[24~");
  // A special key takes two calls, first 0 and then its code: the up arrow gives 0 and 72, the
  // last sequence 0 and 134. Plain keys, a lone Esc among them, take one.
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ReadKey(), 3);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 72) << "the held scan code, at once";
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 134);
  EXPECT_EQ(ReadKey(), 26) << "the end of input reads as Ctrl-Z";
  EXPECT_EQ(ReadKey(), 26);
  EXPECT_EQ(ConsoleInput.fill, 0) << "ReadKey leaves the line alone";
}

TEST_F(StreamsTest, KeysSplitAcrossReadsDecodeTheSame) {
  device.chunk = 1;
  Type("\x1b[15;5~\xd0\x96\r");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 98) << "Ctrl-F5";
  EXPECT_EQ(ReadKey(), 0x86);
  EXPECT_EQ(ReadKey(), 13);
}

TEST_F(StreamsTest, WriteFormatsAndWidths) {
  Type("");
  // Five digits in a width of 4 ask for -1 blanks, so none are written and the number stays whole.
  // The -5 below gets 4 - 2 = 2 blanks.
  WriteInteger(ConsoleOutput, 31000, 4);
  WriteInteger(ConsoleOutput, -5, 4);
  WriteChar(ConsoleOutput, '=', 0);
  WriteChar(ConsoleOutput, '+', 3);
  // Width counts CP866 bytes, one per letter here, so two letters in 5 get three blanks.
  WriteText(ConsoleOutput, "Ёж"_cp866, 5);
  WriteReal(ConsoleOutput, 12, 4, 0);
  WriteReal(ConsoleOutput, -62000, 4, 0);
  // A negative width acts like 0: -3 - 2 gives -5 blanks, and the loop that writes them never
  // runs.
  WriteText(ConsoleOutput, "ab"_cp866, -3);
  WriteLineEnd(ConsoleOutput);
  EXPECT_EQ(ScreenRow(1), "31000  -5=  +   Ёж  12-62000ab");
  EXPECT_EQ(testing_support::Shown(device), "31000  -5=  +   Ёж  12-62000ab\n");
}

// The typed 5 is not enough: ReadInteger parses nothing until a whole line has come, and the input
// ends before that. EXPECT_EXIT runs the block in a child process, so the stop does not end the
// test run.
TEST(EndOfInput, TheLineEditorStopsWithCode100) {
  EXPECT_EXIT(
      {
        FakeDevice device;
        device.input = "5 7";  // no line end, and then nothing more
        StartConsole(device);
        ReadInteger(ConsoleInput);
      },
      testing::ExitedWithCode(100), "");
}

TEST(KeyboardBreak, DiscardsKeysEchoesCaretCAndEndsWith255) {
  // On its way out the child tells what reached the terminal and which typed keys were left.
  static FakeDevice device;
  // The handler given to atexit can capture nothing, so the device has to be static. Being
  // constructed before the handler is registered, it is also destroyed only after the handler has
  // run.
  EXPECT_EXIT(
      {
        device.input = "12 34\r";
        device.breakPending = true;
        StartConsole(device);
        std::atexit([] {
          // Goes to standard error because that is the stream EXPECT_EXIT matches against its
          // pattern.
          std::fprintf(stderr, "screen[%s] unread[%s]", device.output.c_str(),
                       device.input.substr(device.inputPosition).c_str());
        });
        ReadKey();
      },
      testing::ExitedWithCode(255), "screen\\[\\^C\n\\] unread\\[\\]");
}

TEST(RuntimeError, MessageForm) {
  struct Case {
    uint16_t code;
    uint32_t location;
    const char* text;
  } cases[] = {
      {2, 0x00000000, "Runtime error 002 at 0000:0000.\r\n"},
      {106, 0x1A2BFFFF, "Runtime error 106 at 1A2B:FFFF.\r\n"},
      {162, 0xABCD0010, "Runtime error 162 at ABCD:0010.\r\n"},
  };
  // The code is padded to three decimal digits. The location splits into its high and low 16 bits,
  // each as four hex digits: 0x1A2BFFFF becomes 1A2B:FFFF.
  for (const Case& c : cases) {
    ErrorMessage m = FormatRuntimeError(c.code, c.location);
    EXPECT_EQ(std::string(m.chars, static_cast<size_t>(m.size)), c.text);
  }
}

// The source files of the tree at `root` that name a place of their own in a run-time error's
// message: those that call CheckIo, and those that take their own site for a stop. Build
// folders (those with a CMake cache, and the top's build and build-* ones, which also hold
// whole system roots for the tests), hidden folders and installed packages hold none of the
// tree's own files.
std::vector<std::string> FilesWithCallSites(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::end(entry); ++entry) {
    const fs::path& path = entry->path();
    const std::string name = path.filename().string();
    if (entry->is_directory()) {
      // Depth 0 means directly under `root`; a folder named build further down is still searched
      // unless it holds a CMake cache.
      const bool build = entry.depth() == 0 && (name == "build" || name.starts_with("build-"));
      if (build || name.starts_with('.') || name == "node_modules" ||
          fs::exists(path / "CMakeCache.txt"))
        entry.disable_recursion_pending();
      continue;
    }
    // Skipping tests also keeps this file out, which contains both of the searched strings itself.
    if ((path.extension() != ".cpp" && path.extension() != ".h") || name.ends_with("_test.cpp"))
      continue;
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // A plain text search, so a declaration or a comment that spells the call counts as a call
    // site too.
    if (text.find("CheckIo()") != std::string::npos ||
        text.find("SiteLocation(__builtin_FILE()") != std::string::npos)
      found.push_back(path.generic_string());  // with slashes, as the compiler names it
  }
  return found;
}

TEST(RuntimeError, EveryFileWithCallSitesHasItsOwnSegment) {
  const std::vector<std::string> files = FilesWithCallSites(DOPKOD_SOURCE_DIR);
  // Without this check an empty or misread tree would pass, since the loops below would have
  // nothing to compare.
  ASSERT_NE(std::find_if(files.begin(), files.end(),
                         [](const std::string& f) { return f.ends_with("/dialogue/driver.cpp"); }),
            files.end())
      << "the dialogue's driver calls CheckIo: the tree at " DOPKOD_SOURCE_DIR " was not read";
  for (const std::string& a : files) {
    for (const std::string& b : files) {
      if (a == b) continue;
      // The high 16 bits stand for the file. Since the folder does not count, two files of the
      // same name in different folders would collide here if both have call sites.
      EXPECT_NE(SiteLocation(a.c_str(), 1) >> 16, SiteLocation(b.c_str(), 1) >> 16)
          << a << " " << b;
    }
  }
  EXPECT_EQ(SiteLocation("/one/place/driver.cpp", 7), SiteLocation("/another/driver.cpp", 7))
      << "the folder it was built in does not count";
  EXPECT_EQ(SiteLocation("driver.cpp", 0x2F) & 0xFFFF, 0x2Fu) << "the offset is the line";
}

TEST(RuntimeError, CheckIoStopsWithTheCodeAndTheMessageOnStandardOutput) {
  FakeDevice device;
  StartConsole(device);
  CheckIo();  // nothing pending: returns
  // The pending error is set in the child process only, so it does not carry over into later
  // tests.
  EXPECT_EXIT(
      {
        PendingIoError = 5;
        CheckIo();
      },
      testing::ExitedWithCode(5), "");
}

}  // namespace
}  // namespace console
