// The program in a locale of an 8-bit character set that the machine has no files for: the
// locale's name alone says what the terminal shows, what its keys mean and how names are spelt.
#include <memory>
#include <string>

#include "dialogue_fixture.h"
#include "text_codes.h"

namespace {

using namespace testing_support;

std::string InKoi8R(const std::string& utf8) {
  std::string koi8;
  EXPECT_TRUE(Convert("UTF-8", "KOI8-R", utf8, koi8)) << utf8;
  return koi8;
}

// What a terminal that speaks KOI8-R shows of `output`: the emulator fed with it in UTF-8.
std::unique_ptr<VirtualTerminal> ShownInKoi8R(const std::string& output) {
  std::string utf8;
  Convert("KOI8-R", "UTF-8", output, utf8);  // KOI8-R has a character for every byte
  auto terminal = std::make_unique<VirtualTerminal>(25, 80);
  terminal->Feed(utf8);
  return terminal;
}

class KoiLocaleTest : public DialogueTest {
 protected:
  // Waits for `text` on a row of the screen as the KOI8-R terminal shows it.
  bool WaitForShownInKoi8R(const std::string& text) {
    return run->WaitFor([&](const VirtualTerminal&) {
      auto terminal = ShownInKoi8R(run->output());
      for (int r = 1; r <= 25; ++r)
        if (terminal->Row(r).find(text) != std::string::npos) return true;
      return false;
    });
  }

  // Waits for `prompt` there, then types `line` in KOI8-R and Enter.
  void AnswerInKoi8R(const std::string& prompt, const std::string& line) {
    ASSERT_TRUE(WaitForShownInKoi8R(prompt)) << "waiting for " << prompt;
    run->Type(InKoi8R(line) + "\r");
  }
};

// LANG=ru_RU.KOI8-R with or without the locale's files (a fresh machine has none of them):
// the same screen, cell for cell, as UTF-8 gets, in KOI8-R bytes; a name typed in KOI8-R is a
// file of that name in KOI8-R, holding the report's code page 866 bytes.
TEST_F(KoiLocaleTest, ANamedKoi8RLocaleIsShownInKoi8RWithoutItsFiles) {
  const std::string name = "отчёт.txt";
  Start({.environment = {"LANG=ru_RU.KOI8-R"}});
  AnswerInKoi8R(kFirstPrompt, "5 7");
  AnswerInKoi8R(kSecondPrompt, "-5 -7");
  AnswerInKoi8R(kSaveQuestion, "1");
  AnswerInKoi8R(kNamePrompt, name);
  ASSERT_TRUE(WaitForShownInKoi8R(kClosing));
  EXPECT_NE(run->output().find(InKoi8R(kFirstPrompt)), std::string::npos);
  EXPECT_EQ(File(InKoi8R(name)), Fixture("report-5-7.txt"));
  EXPECT_FALSE(Exists(name)) << "no file named in UTF-8";
  auto koi8 = ShownInKoi8R(run->output());
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);

  Start();
  Pass("5 7", "-5 -7", "1", name);
  const VirtualTerminal& utf8 = run->terminal();
  for (int r = 1; r <= 25; ++r) {
    ASSERT_EQ(koi8->Row(r), utf8.Row(r)) << "row " << r;
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(koi8->Foreground(c, r), utf8.Foreground(c, r)) << c << "," << r;
      ASSERT_EQ(koi8->Blink(c, r), utf8.Blink(c, r)) << c << "," << r;
    }
  }
  EXPECT_EQ(koi8->CursorColumn(), utf8.CursorColumn());
  EXPECT_EQ(koi8->CursorRow(), utf8.CursorRow());
  run->Type("\x1b");
  EXPECT_EQ(run->WaitForExit(), 0);
}

}  // namespace

// At the closing prompt every key ends the program, the bytes of KOI8-R that stand for no
// character of code page 866 (box pieces, the bullet, the non-breaking space, the copyright
// sign) among them: each one on its own ends it, with no second key.
TEST_F(KoiLocaleTest, AByteWithoutACharacterOfCodePage866EndsTheProgramAtTheClosingPrompt) {
  for (int byte : {147, 151, 152, 153, 155, 157, 159, 191}) {
    SCOPED_TRACE(byte);
    Start({.environment = {"LANG=ru_RU.KOI8-R"}});
    AnswerInKoi8R(kFirstPrompt, "5 7");
    AnswerInKoi8R(kSecondPrompt, "-5 -7");
    AnswerInKoi8R(kSaveQuestion, "2");
    ASSERT_TRUE(WaitForShownInKoi8R(kClosing));
    ASSERT_TRUE(run->EndedOrWaitingForKeys());
    run->Type(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(run->WaitForExit(), 0);
  }
}
