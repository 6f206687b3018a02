/*
 * Feeds made-up console records to TakeInputRecords and checks what comes out, mostly by way of
 * KeysOf, which sends the bytes on through the program's own key decoder. The expected values are
 * therefore the keys the program sees, and a change to either the sequences or the decoder can
 * break them. The later tests look at the raw bytes instead, where the state kept between calls,
 * the capacity or a single byte is the point.
 */
#include "console/platform/windows/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/keys.h"
#include "console/platform/encoding.h"

namespace console {
namespace {

// Left-hand Ctrl and Alt stand for either side, which KeyPressBytes treats alike; the AltGr cases
// add RIGHT_ALT_PRESSED themselves.
constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;

INPUT_RECORD KeyDown(WORD virtualKey, wchar_t c = 0, DWORD state = 0, WORD repeats = 1) {
  // Zeroed first, so that the fields not set below, the scan code among them, are 0.
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = repeats;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = c;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// The keys the console's decoder reads from the bytes of `records`, as "code/scan" pairs.
std::string KeysOf(const INPUT_RECORD* records, int count) {
  static Charset charset;
  BuildCharset(charset, "CP866");
  uint8_t bytes[256];
  // New for each call, so a composition left open by one case cannot reach the next.
  KeyboardState composition;
  TakenRecords taken = TakeInputRecords(composition, records, count, 866, bytes, sizeof bytes);
  std::string keys;
  KeyDecoderState state;
  for (int at = 0; at < taken.bytes;) {
    DecodeResult r = DecodeKey(state, charset, bytes + at, taken.bytes - at, true);
    // A decoder that takes no bytes would keep this loop running for ever.
    if (r.consumed == 0) break;
    at += r.consumed;
    // Bytes that were consumed without giving a key leave no trace in the result.
    if (r.status != DecodeStatus::Decoded) continue;
    if (!keys.empty()) keys += " ";
    keys += std::to_string(r.key.code) + "/" + std::to_string(r.key.scan);
  }
  return keys;
}

TEST(KeyPressBytes, KeysBecomeThePcKeyboardsCodes) {
  struct Case {
    const char* what;
    INPUT_RECORD record;
    const char* key;
  };
  // Two paths traced. Ctrl-Up has the modifier parameter 1 + 4 = 5 and goes out as ESC [ 1 ; 5 A,
  // read back as 0/141. The euro sign with AltGr skips the rule for Alt alone, finds no byte in
  // code page 866 and goes out as ESC [ 27 ; 7 ~, a key without a character, 0/0. An empty string
  // means that no bytes came at all.
  const Case cases[] = {
      {"Enter", KeyDown(VK_RETURN, L'\r'), "13/0"},
      {"Esc, which wine sends without a character", KeyDown(VK_ESCAPE), "27/0"},
      {"Esc with its character", KeyDown(VK_ESCAPE, 0x1B), "27/0"},
      {"Backspace", KeyDown(VK_BACK, 8), "8/0"},
      {"Ctrl-C, a key", KeyDown('C', 3, kCtrl), "3/0"},
      {"a digit", KeyDown('5', L'5'), "53/0"},
      {"a Cyrillic letter", KeyDown('G', L'п'), "175/0"},
      {"capital Yo", KeyDown(VK_OEM_3, L'Ё', kShift), "240/0"},
      {"Up", KeyDown(VK_UP), "0/72"},
      {"Ctrl-Up", KeyDown(VK_UP, 0, kCtrl), "0/141"},
      {"Alt-Left", KeyDown(VK_LEFT, 0, kAlt), "0/155"},
      {"Home", KeyDown(VK_HOME), "0/71"},
      {"Ins", KeyDown(VK_INSERT), "0/82"},
      {"Del", KeyDown(VK_DELETE), "0/83"},
      {"PgDn", KeyDown(VK_NEXT), "0/81"},
      {"Ctrl-PgUp", KeyDown(VK_PRIOR, 0, kCtrl), "0/132"},
      {"F1", KeyDown(VK_F1), "0/59"},
      {"Shift-F1", KeyDown(VK_F1, 0, kShift), "0/84"},
      {"Alt-F4", KeyDown(VK_F4, 0, kAlt), "0/107"},
      {"F10", KeyDown(VK_F10), "0/68"},
      {"F11", KeyDown(VK_F11), "0/133"},
      {"Ctrl-F12", KeyDown(VK_F12, 0, kCtrl), "0/138"},
      {"Tab", KeyDown(VK_TAB, L'\t'), "9/0"},
      {"Shift-Tab", KeyDown(VK_TAB, L'\t', kShift), "0/15"},
      {"Ctrl-Tab", KeyDown(VK_TAB, 0, kCtrl), "0/148"},
      {"Shift alone", KeyDown(VK_SHIFT, 0, kShift), ""},
      {"Alt-a, no character", KeyDown('A', L'a', kAlt), "0/0"},
      {"Alt with a Cyrillic letter", KeyDown('F', L'а', kAlt), "0/0"},
      {"AltGr's Cyrillic letter", KeyDown('G', L'п', kCtrl | RIGHT_ALT_PRESSED), "175/0"},
      {"Ctrl-@", KeyDown('2', 0, kCtrl | kShift), "0/3"},
      {"Ctrl-2", KeyDown('2', 0, kCtrl), "0/3"},
      {"a key the console gives no character", KeyDown(VK_F13), ""},
      {"a character code page 866 lacks", KeyDown('E', L'€', kCtrl | RIGHT_ALT_PRESSED), "0/0"},
      {"another", KeyDown(VK_OEM_7, L'é'), "0/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeysOf(&c.record, 1), c.key);
  }
}

// A press, then its release.
void Press(std::vector<INPUT_RECORD>& records, WORD virtualKey, wchar_t c, DWORD state) {
  records.push_back(KeyDown(virtualKey, c, state));
  // The release keeps the character and the state of the press, so only bKeyDown tells them apart.
  records.push_back(KeyDown(virtualKey, c, state));
  records.back().Event.KeyEvent.bKeyDown = FALSE;
}

TEST(TakeInputRecords, AltGivesACharacterOnlyWhenComposedOnTheNumberPad) {
  struct Case {
    const char* what;
    std::vector<WORD> withAlt;  // the keys pressed while Alt is held
    wchar_t onRelease;          // the character that Alt's release brings
    const char* keys;
  };
  // Number pad digits give no bytes and only set composing; Alt's release then brings the
  // character, byte 175. With Num Lock off the keys lack ENHANCED_KEY, so End both sets composing
  // and goes out as ESC [ 1 ; 3 F, which is 0/159. The letter and the top-row digit leave
  // composing unset, so the character on release is dropped.
  const Case cases[] = {
      {"Alt 1 7 5 on the number pad", {VK_NUMPAD1, VK_NUMPAD7, VK_NUMPAD5}, L'п', "175/0"},
      // Each digit comes as its editing key too, which a line ignores.
      {"the same with Num Lock off", {VK_END, VK_HOME, VK_CLEAR}, L'п', "0/159 0/151 0/76 175/0"},
      {"Alt-a, then a release that repeats the a", {'A'}, L'a', "0/0"},
      {"Alt-1 on the top row, the same", {'1'}, L'1', "0/0"},
      {"Alt alone", {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<INPUT_RECORD> records;
    records.push_back(KeyDown(VK_MENU, 0, kAlt));
    for (WORD k : c.withAlt) {
      // Only the letter and the top-row digit carry a character of their own; the number pad's
      // keys come with 0.
      wchar_t typed = k == 'A' ? L'a' : k == '1' ? L'1' : 0;
      Press(records, k, typed, kAlt);
    }
    // Alt is no longer in the state when its release comes, so the key is known by VK_MENU alone.
    records.push_back(KeyDown(VK_MENU, c.onRelease, 0));
    records.back().Event.KeyEvent.bKeyDown = FALSE;
    // Typed between the keys of a number: only the digits stay.
    std::vector<INPUT_RECORD> line;
    Press(line, '1', L'1', 0);
    line.insert(line.end(), records.begin(), records.end());
    Press(line, '2', L'2', 0);
    // An empty c.keys must not leave a second blank: Alt alone expects "49/0 50/0".
    std::string expected =
        std::string("49/0 ") + (*c.keys ? c.keys + std::string(" ") : "") + "50/0";
    EXPECT_EQ(KeysOf(line.data(), static_cast<int>(line.size())), expected);
  }
}

TEST(TakeInputRecords, ACompositionCarriesAcrossReads) {
  KeyboardState composition;
  // The digit and Alt's release go in as two separate calls, as when the console hands them over
  // in two reads; only composition links them.
  INPUT_RECORD digit = KeyDown(VK_NUMPAD7, 0, kAlt);
  INPUT_RECORD release = KeyDown(VK_MENU, L'п', 0);
  release.Event.KeyEvent.bKeyDown = FALSE;
  uint8_t bytes[16];
  EXPECT_EQ(TakeInputRecords(composition, &digit, 1, 866, bytes, sizeof bytes).bytes, 0);
  // An ASSERT, since bytes[0] below means nothing unless a byte was written.
  ASSERT_EQ(TakeInputRecords(composition, &release, 1, 866, bytes, sizeof bytes).bytes, 1);
  EXPECT_EQ(bytes[0], 0xAF);
  // The first release cleared composing, so the same record again brings nothing.
  EXPECT_EQ(TakeInputRecords(composition, &release, 1, 866, bytes, sizeof bytes).bytes, 0)
      << "one character per composition";
}

TEST(TakeInputRecords, RepeatsReleasesAndResizes) {
  INPUT_RECORD records[4] = {KeyDown('7', L'7', 0, 3), KeyDown('7', L'7'), {}, {}};
  records[1].Event.KeyEvent.bKeyDown = FALSE;  // released: nothing
  // The type alone is enough: the size inside the record is not read, only the fact of a change is
  // noted.
  records[2].EventType = WINDOW_BUFFER_SIZE_EVENT;
  records[3] = KeyDown(VK_RETURN, L'\r');
  // Three repeats give three keys, while the release and the resize between them and Enter add
  // none.
  EXPECT_EQ(KeysOf(records, 4), "55/0 55/0 55/0 13/0");
  uint8_t bytes[16];
  KeyboardState composition;
  EXPECT_TRUE(TakeInputRecords(composition, records, 4, 866, bytes, sizeof bytes).resized);
  // The first two records hold only the press and its release, so no resize is seen.
  EXPECT_FALSE(TakeInputRecords(composition, records, 2, 866, bytes, sizeof bytes).resized);
  // What does not fit is dropped, never written past the end.
  EXPECT_EQ(TakeInputRecords(composition, records, 1, 866, bytes, 2).bytes, 2);
}

TEST(TakeInputRecords, TheBreakKeyComesAsItsByte) {
  // Ctrl without Alt passes the character on as it stands, so 0x1C comes out as a single byte for
  // HoldsBreakKey to find.
  INPUT_RECORD record = KeyDown(VK_OEM_5, 0x1C, kCtrl);
  uint8_t bytes[16];
  KeyboardState composition;
  TakenRecords taken = TakeInputRecords(composition, &record, 1, 866, bytes, sizeof bytes);
  EXPECT_TRUE(HoldsBreakKey(bytes, taken.bytes));
}

}  // namespace
}  // namespace console
