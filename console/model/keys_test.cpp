/*
 * Feeds byte strings straight to DecodeKey and checks the status, the number of bytes consumed and
 * the key, so no terminal or read is involved. One table of sequences serves two tests: a whole
 * row must give its key at once, and the same row cut short must ask for more. The tests go
 * through a helper that starts from a fresh decoder state, except the one for Enter, which keeps
 * one state over several calls because the meaning of a LF depends on the call before it. Passing
 * `final` as true plays the part of the pause or the end of input.
 */
#include "console/model/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_device.h"

namespace console {
namespace {

constexpr auto& Utf8 = testing_support::Utf8Charset;

// Takes the state by value, so what DecodeKey writes into it is lost on return and no case can
// affect the next. A check that spans several keys has to call DecodeKey with a state of its own.
DecodeResult Decode(const std::string& bytes, bool final, KeyDecoderState state = {}) {
  return DecodeKey(state, Utf8(), reinterpret_cast<const uint8_t*>(bytes.data()),
                   static_cast<int>(bytes.size()), final);
}

// `bytes` ends at its first NUL, so a case for the NUL byte itself can't be a row and needs a
// std::string with an explicit length.
struct KeyCase {
  const char* bytes;
  uint8_t code;
  uint8_t scan;
};

// The keys as xterm, VTE, konsole, rxvt, tmux, screen and the Linux console send them.
const KeyCase kSequences[] = {
    {"\x1bOP", 0, 59},
    {"\x1b[11~", 0, 59},
    {"\x1b[[A", 0, 59},
    {"\x1bOQ", 0, 60},
    {"\x1b[12~", 0, 60},
    {"\x1bOR", 0, 61},
    {"\x1bOS", 0, 62},
    {"\x1b[15~", 0, 63},
    {"\x1b[[E", 0, 63},
    {"\x1b[17~", 0, 64},
    {"\x1b[18~", 0, 65},
    {"\x1b[19~", 0, 66},
    {"\x1b[20~", 0, 67},
    {"\x1b[21~", 0, 68},
    {"\x1b[23~", 0, 133},
    {"\x1b[24~", 0, 134},
    {"\x1b[1;2P", 0, 84},
    {"\x1b[1;5P", 0, 94},
    {"\x1b[1;3P", 0, 104},
    {"\x1bO2P", 0, 84},
    {"\x1b[15;2~", 0, 88},
    {"\x1b[24;5~", 0, 138},
    {"\x1b[23;3~", 0, 139},
    {"\x1b[25~", 0, 86},
    {"\x1b[34~", 0, 93},
    {"\x1b[11^", 0, 94},
    {"\x1b[21$", 0, 93},
    {"\x1b[H", 0, 71},
    {"\x1bOH", 0, 71},
    {"\x1b[1~", 0, 71},
    {"\x1b[7~", 0, 71},
    {"\x1b[F", 0, 79},
    {"\x1bOF", 0, 79},
    {"\x1b[4~", 0, 79},
    {"\x1b[8~", 0, 79},
    {"\x1b[A", 0, 72},
    {"\x1bOA", 0, 72},
    {"\x1b[B", 0, 80},
    {"\x1bOB", 0, 80},
    {"\x1b[D", 0, 75},
    {"\x1bOD", 0, 75},
    {"\x1b[C", 0, 77},
    {"\x1bOC", 0, 77},
    {"\x1b[5~", 0, 73},
    {"\x1b[6~", 0, 81},
    {"\x1b[2~", 0, 82},
    {"\x1b[3~", 0, 83},
    {"\x1b[1;5D", 0, 115},
    {"\x1b[1;5C", 0, 116},
    {"\x1bO"
     "d",
     0, 115},
    {"\x1b[1;5F", 0, 117},
    {"\x1b[6;5~", 0, 118},
    {"\x1b[1;5H", 0, 119},
    {"\x1b[5;5~", 0, 132},
    {"\x1b[1;5A", 0, 141},
    {"\x1b[1;5B", 0, 145},
    {"\x1b[2;5~", 0, 146},
    {"\x1b[3;5~", 0, 147},
    {"\x1b[1;3A", 0, 152},
    {"\x1b\x1b[A", 0, 152},
    {"\x1b[1;3D", 0, 155},
    {"\x1b[3;3~", 0, 163},
    {"\x1b[1;2A", 0, 72},
    {"\x1b[a", 0, 72},
    {"\x1b[Z", 0, 15},
    {"\x1b[99~", 0, 0},
    {"\x1b[1;2;3X", 0, 0},
    {"\x1b[>0c", 0, 0},
};

// Passes `final` as false, so a complete sequence must be recognised without waiting for a pause.
// For example, ESC [1;5D has the numbers 1 and 5; before a letter the 1 counts as absent, which
// finds the Left row, and (5 - 1) & 7 = 4 is Ctrl, giving scan code 115.
TEST(DecodeKey, EscapeSequences) {
  for (const KeyCase& c : kSequences) {
    std::string bytes = c.bytes;
    DecodeResult r = Decode(bytes, false);
    ASSERT_EQ(r.status, DecodeStatus::Decoded) << testing::PrintToString(bytes);
    EXPECT_EQ(r.consumed, static_cast<int>(bytes.size())) << testing::PrintToString(bytes);
    EXPECT_EQ(r.key.code, c.code) << testing::PrintToString(bytes);
    EXPECT_EQ(r.key.scan, c.scan) << testing::PrintToString(bytes);
  }
}

// No row may begin with bytes that already make a key, or a read ending there would yield that key
// and leave the rest as stray characters. The cuts run from one byte to one short of the whole:
// ESC [[A is tried as ESC, ESC [ and ESC [[.
TEST(DecodeKey, EverySplitPointOfEverySequenceAsksForMore) {
  for (const KeyCase& c : kSequences) {
    std::string bytes = c.bytes;
    for (size_t split = 1; split < bytes.size(); ++split)
      EXPECT_EQ(Decode(bytes.substr(0, split), false).status, DecodeStatus::NeedMore)
          << testing::PrintToString(bytes) << " split at " << split;
  }
}

TEST(DecodeKey, BytesAfterAKeyStayForTheNext) {
  // Of the four bytes, three belong to Up; `consumed` must stop before the "x", since a caller
  // goes on from there.
  DecodeResult r = Decode("\x1b[Ax", false);
  EXPECT_EQ(r.consumed, 3);
  EXPECT_EQ(r.key.scan, 72);
}

TEST(DecodeKey, LoneEscAfterThePause) {
  EXPECT_EQ(Decode("\x1b", false).status, DecodeStatus::NeedMore);
  DecodeResult r = Decode("\x1b", true);
  EXPECT_EQ(r.status, DecodeStatus::Decoded);
  EXPECT_EQ(r.key.code, 27);
  // Esc, then Enter typed quickly: two keys.
  r = Decode("\x1b\r", false);
  // The CR settles the Esc even with `final` false, and only one byte is consumed, so Enter is
  // still there to decode.
  EXPECT_EQ(r.key.code, 27);
  EXPECT_EQ(r.consumed, 1);
  // An unfinished sequence when nothing more comes is one unknown key, not characters.
  r = Decode("\x1b[12", true);
  EXPECT_EQ(r.key.code, 0);
  EXPECT_EQ(r.consumed, 4);
}

TEST(DecodeKey, EscBeforeAByteThatBeginsNoSequenceIsEscItself) {
  // From a pipe there is no pause between the two: "99", Esc, "5" must read as "5".
  for (std::string after : {"5", "x", "Q", " ", "\r", "\x7f", "\x01", "Ж"}) {
    // The byte after Esc decides the matter, so the answer must be the same whether or not more
    // bytes may come.
    for (bool final : {false, true}) {
      DecodeResult r = Decode("\x1b" + after, final);
      EXPECT_EQ(r.status, DecodeStatus::Decoded) << testing::PrintToString(after);
      EXPECT_EQ(r.consumed, 1) << testing::PrintToString(after) << ": the byte after it stays";
      EXPECT_EQ(r.key.code, 27) << testing::PrintToString(after);
    }
  }
  // An introducer with nothing after it, once no more can come: Esc, then the character.
  for (const char* bytes : {"\x1b[", "\x1bO", "\x1b\x1b["}) {
    // Only the first byte goes, even for ESC ESC [: decoding the remainder the same way gives a
    // second Esc, then "[".
    DecodeResult r = Decode(bytes, true);
    EXPECT_EQ(r.key.code, 27) << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(r.consumed, 1) << testing::PrintToString(std::string(bytes));
  }
}

TEST(DecodeKey, ControlAndCharacterBytes) {
  const KeyCase cases[] = {
      {"\r", 13, 0},  {"\n", 13, 0},   {"\x7f", 8, 0}, {"\b", 8, 0},   {"\t", 9, 0},
      {"\x03", 3, 0}, {"\x1a", 26, 0}, {"a", 'a', 0},  {"~", '~', 0},  {"\x01", 1, 0},
      {"Ж", 0x86, 0}, {"я", 0xEF, 0},  {"Ё", 0xF0, 0}, {"░", 0xB0, 0}, {"№", 0xFC, 0},
  };
  for (const KeyCase& c : cases) {
    std::string bytes = c.bytes;
    // With a fresh state a lone LF has no CR before it, so it counts as Enter and gives 13.
    DecodeResult r = Decode(bytes, false);
    ASSERT_EQ(r.status, DecodeStatus::Decoded) << testing::PrintToString(bytes);
    EXPECT_EQ(r.consumed, static_cast<int>(bytes.size()));
    EXPECT_EQ(r.key.code, c.code) << testing::PrintToString(bytes);
  }
  DecodeResult nul = Decode(std::string(1, '\0'), false);
  EXPECT_EQ(nul.key.code, 0);
  EXPECT_EQ(nul.key.scan, 3) << "Ctrl-@ gives 0 then 3";
}

TEST(DecodeKey, CarriageReturnAndLineFeedAreOneEnter) {
  KeyDecoderState state;
  const std::string bytes = "\r\n\n";
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(DecodeKey(state, Utf8(), p, 3, false).key.code, 13);
  // Dropping the LF also clears the flag set by the CR, which is why the next LF is an Enter
  // again.
  EXPECT_EQ(DecodeKey(state, Utf8(), p + 1, 2, false).status, DecodeStatus::Dropped);
  DecodeResult second = DecodeKey(state, Utf8(), p + 2, 1, false);
  EXPECT_EQ(second.status, DecodeStatus::Decoded) << "a second LF is a second Enter";
  EXPECT_EQ(second.key.code, 13);
  // A LF read apart from its CR is a key of its own: Ctrl-J typed after Enter.
  EXPECT_EQ(DecodeKey(state, Utf8(), p, 1, false).key.code, 13);
  // The CR just decoded has set the flag again; without this call the LF below would be dropped as
  // part of the same Enter.
  NoteSeparateRead(state);
  DecodeResult apart = DecodeKey(state, Utf8(), p + 1, 1, false);
  EXPECT_EQ(apart.status, DecodeStatus::Decoded);
  EXPECT_EQ(apart.key.code, 13);
}

TEST(DecodeKey, Utf8SplitAcrossReadsAndCharactersWithoutACode) {
  EXPECT_EQ(Decode("\xd0", false).status, DecodeStatus::NeedMore);
  EXPECT_EQ(Decode("\xe2\x94", false).status, DecodeStatus::NeedMore);  // a box character's start
  // A lone prefix once no more comes, and characters that code page 866 lacks: byte by byte
  // each is a key without a character, never some other character, and never nothing.
  for (const char* lacking : {"\xd0", "\xff", "\x80", "\xe2\x82\xac" /* euro sign */, "\xc3\xa9"}) {
    std::string bytes = lacking;
    // Moves on one byte at a time, as a caller would after each key that consumes 1. The euro
    // sign's three bytes are thus decoded from E2, from 82 and from AC, and each start must give a
    // key with code 0 and scan 0.
    for (size_t at = 0; at < bytes.size(); ++at) {
      // `final` has to be true here: a lone D0 could still begin a Russian letter, and would
      // otherwise ask for more.
      DecodeResult r = Decode(bytes.substr(at), true);
      ASSERT_EQ(r.status, DecodeStatus::Decoded) << testing::PrintToString(bytes);
      ASSERT_EQ(r.consumed, 1) << testing::PrintToString(bytes);
      ASSERT_EQ(r.key.code, 0) << testing::PrintToString(bytes);
      ASSERT_EQ(r.key.scan, 0) << testing::PrintToString(bytes);
    }
  }
}

}  // namespace
}  // namespace console
