/*
 * Feeds strings through the transcript and compares everything that reached the frame with the
 * expected text. Run() turns each character into one of the three calls: a clear, the end of an
 * output operation, or a plain byte. The transcript and the frame are static and keep their
 * contents, so each table-driven test calls SetUp() again before every case.
 */
#include "console/model/transcript.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// In a case's input, two bytes stand for what the console does around the bytes it writes.
constexpr char kClear = '\f';         // ClearScreen
// Run() takes both marks out of the input, so neither can be tested as a byte written to the
// screen.
constexpr char kOperationEnd = '\v';  // an output operation ends outside the line editor

class TranscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildUtf8Charset(charset);
    // This clears `crLf` as well, so a test that wants CR LF sets it after SetUp().
    transcript = Transcript{};
    // Only the size goes back; the old bytes stay in the array but are not read, since Run() goes
    // by the size.
    frame.size = 0;
  }

  // Runs `input` through the transcript; returns what went out.
  std::string Run(const std::string& input) {
    for (char c : input) {
      if (c == kClear) {
        ClearTranscript(transcript, charset, frame);
      } else if (c == kOperationEnd) {
        PassOnTranscript(transcript, charset, frame);
      } else {
        // Where char is signed, 0x8F would be negative; the cast gives the byte 143 that the
        // charset is indexed by.
        PutTranscriptByte(transcript, static_cast<uint8_t>(c), charset, frame);
      }
    }
    // Run() does not empty the frame, so the result holds all that went out since SetUp().
    return std::string(reinterpret_cast<char*>(frame.bytes), static_cast<size_t>(frame.size));
  }

  static Transcript transcript;
  static Frame frame;
  Charset charset{};
};
Transcript TranscriptTest::transcript;
Frame TranscriptTest::frame;

TEST_F(TranscriptTest, EachLineAsItStandsWhenItEnds) {
  // In the correction case the first BS steps back onto the second 7, the blank overwrites it and
  // the next BS steps back again; the line is then "5 7" and a blank, which is trimmed. The 1200
  // characters go out as stretches of 512, 512 and 176 with one line end.
  struct Case {
    const char* what;
    std::string input;
    std::string output;
  } cases[] = {
      {"a line and its end", "abc\r\n", "abc\n"},
      {"no trailing blanks", "ab   \r\n", "ab\n"},
      {"a line of blanks is empty", "   \r\n\r\n", "\n\n"},
      {"CR and an overwrite", "abc\rx\r\n", "xbc\n"},
      {"a typed line with its corrections", "5 77\b \b\r\n", "5 7\n"},
      {"a typed line taken back whole", "ab\b \b\b \b\r\n", "\n"},
      {"backspace stops at the line start", "\b\bab\r\n", "ab\n"},
      {"the bell leaves no trace", "a\ab\r\n", "ab\n"},
      {"a LF alone ends the line", "ab\ncd\n", "ab\ncd\n"},
      {"code page 866 in the terminal's encoding", "\x8f\xe0\xa8\r\n", "При\n"},
      {"an open line goes out only when it ends", "abc", ""},
      {"a line longer than the line held", std::string(1200, 'x') + "\r\n",
       std::string(1200, 'x') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EXPECT_EQ(Run(c.input), c.output);
  }
}

TEST_F(TranscriptTest, AClearLeavesOneEmptyLine) {
  // A clear adds its empty line only after a line that was not empty, which is why a second clear,
  // or one before the first line, adds nothing.
  struct Case {
    const char* what;
    std::string input;
    std::string output;
  } cases[] = {
      {"between two lines", "ab\r\n\fcd\r\n", "ab\n\ncd\n"},
      {"it ends the open line", "ab\fcd\r\n", "ab\n\ncd\n"},
      {"two clears, one empty line", "ab\r\n\f\fcd\r\n", "ab\n\ncd\n"},
      {"after an empty line, no other", "ab\r\n\r\n\fcd\r\n", "ab\n\ncd\n"},
      {"nothing before the first line", "\fab\r\n", "ab\n"},
      {"a line of blanks left open is no line", "ab\r\n  \fcd\r\n", "ab\n\ncd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EXPECT_EQ(Run(c.input), c.output);
  }
}

TEST_F(TranscriptTest, WhatAnOperationLeftGoesOutAndStays) {
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    // True once a line end has gone out, but also when only blanks were written, since those are
    // held back.
    bool atLineStart;  // afterwards
  } cases[] = {
      {"the open line up to its last character", "Prompt: \v", "Prompt:", false},
      {"blanks held back until a character follows", "ab  \vc\v", "ab  c", false},
      {"a change left of what went out is lost", "abc\v\rx\r\n", "abc\n", true},
      {"a change right of it still counts", "abc\v\rxyzw\r\n", "abcw\n", true},
      {"an operation of blanks sends nothing", "  \v", "", true},
  };
  // In the case "abc\v\rxyzw", three cells are out when x, y and z overwrite them, so these are
  // lost; w lands in the fourth cell and still goes out, giving "abcw".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EXPECT_EQ(Run(c.input), c.output);
    EXPECT_EQ(TranscriptAtLineStart(transcript), c.atLineStart);
  }
}

// Where lines end with CR LF, every line end is CR LF, those of a clear's empty line and of a
// long line's stretches included, and nothing else changes.
TEST_F(TranscriptTest, LinesEndWithCrLfWhereThePlatformsTextDoes) {
  struct Case {
    const char* what;
    std::string input;
    std::string output;
  } cases[] = {
      {"a line and its end", "ab   \r\n", "ab\r\n"},
      {"a LF alone ends the line", "ab\ncd\n", "ab\r\ncd\r\n"},
      {"a clear's empty line", "ab\fcd\r\n", "ab\r\n\r\ncd\r\n"},
      {"a line longer than the line held", std::string(600, 'x') + "\r\n",
       std::string(600, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // It must come after SetUp(), which sets the whole transcript to zero. In the long case the
    // break after 512 cells puts no line end, so CR LF appears once, after the last 88.
    transcript.crLf = true;
    EXPECT_EQ(Run(c.input), c.output);
  }
}

TEST_F(TranscriptTest, ACharacterTheTerminalCannotShowIsAQuestionMark) {
  // A length of 0 marks a byte with no encoding in the terminal's charset. SetUp() has already run
  // and is not called again here, as it would build the charset anew.
  charset.length[0xB0] = 0;
  EXPECT_EQ(Run("a\xb0z\r\n"), "a?z\n");
}

}  // namespace
}  // namespace console
