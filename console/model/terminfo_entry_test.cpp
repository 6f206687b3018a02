/*
 * Builds compiled terminfo entries byte by byte in memory and checks what the reader makes of
 * them, so no terminal database is needed. Terminal() describes a sound entry, a test changes some
 * of its fields, and Compile() lays them out as header, names, booleans, numbers, string offsets
 * and string table. ReadCompiledEntry then takes the bytes, and HasFlag and StringOf answer for a
 * capability that Used() finds by name. Other tests cut, patch or lengthen the compiled bytes
 * themselves, and the last one goes on to the output capabilities drawn from an entry.
 */
#include "console/model/terminfo_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace console {
namespace {

// Offsets with a meaning of their own: they say why there is no string instead of where it starts
// in the table.
constexpr int kAbsent = -1;
constexpr int kCancelled = -2;

// The capability named `name` among those the program reads.
const DatabaseCapability& Used(const char* name) {
  for (const DatabaseCapability& c : UsedCapabilities())
    if (std::strcmp(c.name, name) == 0) return c;
  // ADD_FAILURE does not leave the function, so a reference must still be returned; the test is
  // marked failed and runs on with the first capability.
  ADD_FAILURE() << name << " is not read";
  return UsedCapabilities()[0];
}

// An entry's parts, as a compiler of the database would lay them out.
struct EntrySource {
  // Chooses both the magic word and four bytes per number instead of two; the other sections keep
  // their layout.
  bool wideNumbers = false;
  std::string names = "test|a terminal for the tests";
  std::vector<uint8_t> booleans;
  int numbers = 0;
  std::map<int, std::string> strings;  // by index; the others absent
  std::map<int, int> offsets;          // by index: an offset written as it stands
  // Compile() sizes its offset list by this and checks no index against it, so each index in
  // `strings` and `offsets` must be below it; 160 leaves room for rmam at 152.
  int stringCount = 160;
};

// Low byte first. A negative word comes out in two's complement: -2 gives FE FF.
void PutWord(std::vector<uint8_t>& bytes, int word) {
  bytes.push_back(static_cast<uint8_t>(word & 0xFF));
  bytes.push_back(static_cast<uint8_t>((word >> 8) & 0xFF));
}

std::vector<uint8_t> Compile(const EntrySource& source) {
  std::string table;
  std::vector<int> offsets(source.stringCount, kAbsent);
  for (const auto& [index, text] : source.strings) {
    offsets[index] = static_cast<int>(table.size());
    table += text;
    table += '\0';
  }
  // Written after the strings' own places, so an offset given here wins where both name the same
  // index.
  for (const auto& [index, offset] : source.offsets) offsets[index] = offset;
  std::vector<uint8_t> bytes;
  // The header is six words, 12 bytes: the magic, then the size or count of each section in the
  // order they follow. The names' size includes their closing NUL.
  PutWord(bytes, source.wideNumbers ? 01036 : 0432);
  PutWord(bytes, static_cast<int>(source.names.size() + 1));
  PutWord(bytes, static_cast<int>(source.booleans.size()));
  PutWord(bytes, source.numbers);
  PutWord(bytes, source.stringCount);
  PutWord(bytes, static_cast<int>(table.size()));
  bytes.insert(bytes.end(), source.names.begin(), source.names.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), source.booleans.begin(), source.booleans.end());
  // The numbers start at an even byte. With 29 booleans, the names "test" end the flags at 12 + 5
  // + 29 = 46 and need no pad, while "tests" gives 47 and needs one.
  if (bytes.size() % 2 != 0) bytes.push_back(0);
  for (int n = 0; n < source.numbers; ++n) {
    // Each number 80, in the format's width: a reader of the wrong width finds the strings
    // elsewhere.
    PutWord(bytes, 80);
    if (source.wideNumbers) PutWord(bytes, 0);
  }
  for (int offset : offsets) PutWord(bytes, offset);
  bytes.insert(bytes.end(), table.begin(), table.end());
  return bytes;
}

// An entry like a colour terminal's: automatic margins, the deferred wrap, CSI addressing.
EntrySource Terminal() {
  EntrySource source;
  // 29 flags reach index 28, which is bce: counted, but not set.
  source.booleans = std::vector<uint8_t>(29, 0);
  source.booleans[1] = 1;  // am
  source.booleans[4] = 1;  // xenl
  source.numbers = 15;
  source.strings = {{5, "\x1b[H\x1b[2J"}, {10, "\x1b[%i%p1%d;%p2%dH"}, {152, "\x1b[?7l"}};
  return source;
}

std::string TextOf(const CompiledEntry& entry, const char* name) {
  // StringOf gives null where the entry has no such string; a fixed text in its place keeps null
  // out of std::string and can be compared like the others.
  const char* text = StringOf(entry, Used(name));
  return text != nullptr ? text : "(none)";
}

TEST(CompiledEntry, BothFormatsAndEitherAlignmentFindTheSameCapabilities) {
  struct Case {
    bool wideNumbers;
    const char* names;  // its length decides whether the numbers need a pad byte
    int numbers;
  } cases[] = {
      {false, "test", 15}, {false, "tests", 15}, {true, "test", 15},
      {true, "tests", 15}, {false, "test", 0},   {true, "tests", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wideNumbers ? "32-bit " : "16-bit ") + c.names + " " +
                 std::to_string(c.numbers));
    EntrySource source = Terminal();
    source.wideNumbers = c.wideNumbers;
    source.names = c.names;
    source.numbers = c.numbers;
    std::vector<uint8_t> bytes = Compile(source);
    CompiledEntry entry;
    ASSERT_TRUE(ReadCompiledEntry(bytes, entry));
    EXPECT_TRUE(HasFlag(entry, Used("am")));
    EXPECT_TRUE(HasFlag(entry, Used("xenl")));
    EXPECT_FALSE(HasFlag(entry, Used("bce")));
    EXPECT_EQ(TextOf(entry, "clear"), "\x1b[H\x1b[2J");
    EXPECT_EQ(TextOf(entry, "cup"), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(TextOf(entry, "rmam"), "\x1b[?7l");
    EXPECT_EQ(TextOf(entry, "smam"), "(none)");
  }
}

TEST(CompiledEntry, AbsentCancelledAndUncountedCapabilitiesAreNone) {
  EntrySource source = Terminal();
  // The indexes of blink, smir and rmir: one cancelled, one absent and one with another negative
  // offset, each expected to read as no string.
  source.offsets = {{26, kCancelled}, {31, kAbsent}, {42, -7}};
  source.booleans.resize(2);  // am, but no xenl or bce counted
  source.stringCount = 108;   // cud, but no ich, cub, cuf, cuu, smam or rmam counted
  // With 108 strings the indexes end at 107, so cud is the last one counted.
  source.strings[107] = "\x1b[%p1%dB";
  // rmam's index 152 lies past the 108 offsets, where Compile() would write outside its list.
  source.strings.erase(152);
  CompiledEntry entry;
  std::vector<uint8_t> bytes = Compile(source);
  ASSERT_TRUE(ReadCompiledEntry(bytes, entry));
  EXPECT_TRUE(HasFlag(entry, Used("am")));
  EXPECT_EQ(TextOf(entry, "cud"), "\x1b[%p1%dB");
  for (const char* flag : {"xenl", "bce"}) EXPECT_FALSE(HasFlag(entry, Used(flag))) << flag;
  for (const char* string : {"blink", "smir", "rmir", "ich", "cuf", "cuu", "smam", "rmam"})
    EXPECT_EQ(TextOf(entry, string), "(none)") << string;
}

TEST(CompiledEntry, EveryTruncationIsNoEntry) {
  for (bool wide : {false, true}) {
    EntrySource source = Terminal();
    source.wideNumbers = wide;
    std::vector<uint8_t> bytes = Compile(source);
    CompiledEntry entry;
    ASSERT_TRUE(ReadCompiledEntry(bytes, entry));
    // The string table ends the entry, so even one byte less leaves it shorter than the header
    // says.
    for (size_t length = 0; length < bytes.size(); ++length)
      EXPECT_FALSE(ReadCompiledEntry(std::span(bytes.data(), length), entry))
          << length << " of " << bytes.size() << " bytes";
  }
}

TEST(CompiledEntry, ADamagedHeaderOrStringIsNoEntry) {
  struct Case {
    const char* what;
    size_t at;  // the byte changed, or kHeader + the word's number
    int value;
    bool word;
  };
  const std::vector<uint8_t> whole = Compile(Terminal());
  // The string table's first byte, and the offsets' first byte (of bel's, the second).
  const size_t table = whole.size() - (std::strlen("\x1b[H\x1b[2J") + 1) -
                       (std::strlen("\x1b[%i%p1%d;%p2%dH") + 1) - (std::strlen("\x1b[?7l") + 1);
  // 160 offsets of two bytes stand right before the table. Here the entry has 453 bytes and the
  // table 31, so the table starts at 422 and the offsets at 102.
  const size_t offsets = table - 160 * 2;
  const Case cases[] = {
      {"unknown magic", 0, 0x011B, true},
      {"the other byte order", 0, 0x1A01, true},
      {"negative names size", 2, -5, true},
      {"negative booleans", 4, -1, true},
      {"negative numbers", 6, -1, true},
      {"negative strings", 8, -3, true},
      {"negative table size", 10, -1, true},
      {"more booleans than bytes", 4, 0x7FFF, true},
      {"more strings than bytes", 8, 3000, true},
      {"a table larger than the file", 10, 200, true},
      {"an offset past the table", offsets + 2 * 1, 4000, true},
      {"an offset at the table's end", offsets + 2 * 1, static_cast<int>(whole.size() - table),
       true},
      {"the last text without its end", whole.size() - 1, 'x', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = whole;
    // The low byte goes to `at` and, for a word, the high byte to the one after: -5 at 2 turns the
    // names' size into FB FF.
    bytes[c.at] = static_cast<uint8_t>(c.value & 0xFF);
    if (c.word) bytes[c.at + 1] = static_cast<uint8_t>((c.value >> 8) & 0xFF);
    CompiledEntry entry;
    EXPECT_FALSE(ReadCompiledEntry(bytes, entry));
    OutputCapabilities can = kEcma48Terminal;
    // A mark of the caller's own: a failed call that had filled the table with blink on would show
    // below.
    can.blink = false;
    EXPECT_FALSE(CapabilitiesOfEntry(bytes, can));
    EXPECT_FALSE(can.blink) << "the caller's table is left as it was";
  }
}

TEST(CompiledEntry, AnEntryLongerThanTheFormatAllowsIsNoEntry) {
  std::vector<uint8_t> bytes = Compile(Terminal());
  // Zeros follow the string table up to exactly the longest length; that is still accepted, and
  // one byte more is refused.
  bytes.resize(kLongestEntry, 0);
  CompiledEntry entry;
  EXPECT_TRUE(ReadCompiledEntry(bytes, entry)) << "what follows the standard part is not read";
  bytes.push_back(0);
  EXPECT_FALSE(ReadCompiledEntry(bytes, entry));
}

TEST(CompiledEntry, TheEntryDecidesWhatTheTerminalCanDo) {
  // Starts all zero, so the flags expected true below must have been set from the entry.
  OutputCapabilities can{};
  ASSERT_TRUE(CapabilitiesOfEntry(Compile(Terminal()), can));
  EXPECT_TRUE(can.cursorAddress);
  EXPECT_TRUE(can.autoMargins && can.wrapDeferred);
  EXPECT_FALSE(can.backgroundColourErase);
  EXPECT_FALSE(can.cursorForward);
  EXPECT_STREQ(can.autowrapOff, "") << "rmam alone: autowrap is switched only where both are";
  EXPECT_STREQ(can.clearScreen, "\x1b[2J") << "the sequence is the program's own";

  EntrySource formFeed = Terminal();
  // The entry is still well formed, so the call succeeds. `can` holds a true cursorAddress from
  // the first call, so the false below has to be written anew.
  formFeed.strings[5] = "\f";
  ASSERT_TRUE(CapabilitiesOfEntry(Compile(formFeed), can));
  EXPECT_FALSE(can.cursorAddress) << "a clear in another dialect: plain text";
}

}  // namespace
}  // namespace console
