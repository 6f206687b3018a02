#include "console/platform/windows/keyboard.h"

#include "console/platform/windows/codepage.h"

namespace console {
namespace {

// A key without a character: its virtual key, and the sequence that names it, either
// "CSI number ~" or "CSI letter" (number 0).
struct NamedKey {
  WORD virtualKey;
  uint8_t number;
  char letter;
};

constexpr NamedKey kNamedKeys[] = {
    {VK_UP, 0, 'A'},     {VK_DOWN, 0, 'B'},  {VK_RIGHT, 0, 'C'}, {VK_LEFT, 0, 'D'},
    {VK_HOME, 0, 'H'},   {VK_END, 0, 'F'},   {VK_CLEAR, 0, 'E'}, {VK_F1, 0, 'P'},
    {VK_F2, 0, 'Q'},     {VK_F3, 0, 'R'},    {VK_F4, 0, 'S'},    {VK_INSERT, 2, '~'},
    {VK_DELETE, 3, '~'}, {VK_PRIOR, 5, '~'}, {VK_NEXT, 6, '~'},  {VK_F5, 15, '~'},
    {VK_F6, 17, '~'},    {VK_F7, 18, '~'},   {VK_F8, 19, '~'},   {VK_F9, 20, '~'},
    {VK_F10, 21, '~'},   {VK_F11, 23, '~'},  {VK_F12, 24, '~'},
};

// The number of a "CSI number ; modifiers ~" sequence that no key has: the key decoder takes
// it as a key without a character.
constexpr int kNoKeyNumber = 27;

// The sequences' modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4.
int ModifierParameter(DWORD state) {
  int parameter = 1;
  if ((state & SHIFT_PRESSED) != 0) parameter += 1;
  if ((state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0) parameter += 2;
  if ((state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0) parameter += 4;
  return parameter;
}

int PutNumber(uint8_t* out, int at, int n) {
  if (n >= 10) at = PutNumber(out, at, n / 10);
  out[at] = static_cast<uint8_t>('0' + n % 10);
  return at + 1;
}

// CSI, the key's number (1 for a letter key with modifiers), ";" and the modifiers, the final.
int Sequence(uint8_t* out, int number, char final, int modifiers) {
  int n = 0;
  out[n++] = 0x1B;
  out[n++] = '[';
  if (number == 0 && modifiers > 1) number = 1;
  if (number != 0) n = PutNumber(out, n, number);
  if (modifiers > 1) {
    out[n++] = ';';
    n = PutNumber(out, n, modifiers);
  }
  out[n++] = static_cast<uint8_t>(final);
  return n;
}

// The number pad's digit keys with Num Lock off, as the editing keys they double as.
constexpr WORD kNumberPadEditingKeys[] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                          VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};

// Whether `key` may be a number pad digit with Num Lock off: an editing key without the
// enhanced-key flag, which the cursor block's keys carry (where the console sets it).
bool MayBeNumberPadDigit(const KEY_EVENT_RECORD& key) {
  if ((key.dwControlKeyState & ENHANCED_KEY) != 0) return false;
  for (WORD editing : kNumberPadEditingKeys)
    if (key.wVirtualKeyCode == editing) return true;
  return false;
}

// A character in the text code page: ASCII as it stands.
int CharacterBytes(wchar_t c, unsigned codePage, uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  return EncodeInCodePage(codePage, c, out);
}

}  // namespace

int KeyPressBytes(KeyboardState& composition, const KEY_EVENT_RECORD& key, unsigned codePage,
                  uint8_t* out) {
  wchar_t c = key.uChar.UnicodeChar;
  DWORD state = key.dwControlKeyState;
  bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  if (key.wVirtualKeyCode == VK_MENU) {
    // A character composed on the number pad comes as Alt is released; a release after any
    // other key brings none (one console repeats there the character last typed with Alt).
    bool composed = !key.bKeyDown && composition.composing && c != 0;
    composition.composing = false;
    return composed ? CharacterBytes(c, codePage, out) : 0;
  }
  if (!key.bKeyDown) return 0;
  if (alt && !ctrl) {
    WORD k = key.wVirtualKeyCode;
    if (k >= VK_NUMPAD0 && k <= VK_NUMPAD9) {
      composition.composing = true;
      return 0;
    }
    // Such a key still comes as itself, a key without a character that a line ignores, since
    // a console that never sets the flag sends the cursor keys so too.
    if (MayBeNumberPadDigit(key)) composition.composing = true;
  }
  int modifiers = ModifierParameter(state);
  // Tab with a modifier is the PC's back tab, or its Ctrl and Alt forms.
  if (key.wVirtualKeyCode == VK_TAB && modifiers > 1) return Sequence(out, 0, 'Z', modifiers);
  if (key.wVirtualKeyCode == VK_ESCAPE) {
    out[0] = 0x1B;
    return 1;
  }
  // Alt with a character key is a key without a character, as on the PC; with Ctrl as well
  // it is AltGr, which types the layout's third characters.
  if (c != 0 && alt && !ctrl) return Sequence(out, kNoKeyNumber, '~', modifiers);
  // Ctrl-@ is NUL, which the console marks as no character.
  if (c == 0 && ctrl && !alt && key.wVirtualKeyCode == '2') {
    out[0] = 0;
    return 1;
  }
  // A character that the text code page lacks is still a key, one without a character, as a
  // byte that begins no character of code page 866 is to the decoder: a wait for any key ends.
  if (c != 0) {
    int n = CharacterBytes(c, codePage, out);
    return n > 0 ? n : Sequence(out, kNoKeyNumber, '~', modifiers);
  }
  for (const NamedKey& named : kNamedKeys)
    if (named.virtualKey == key.wVirtualKeyCode)
      return Sequence(out, named.number, named.letter, modifiers);
  return 0;
}

TakenRecords TakeInputRecords(KeyboardState& state, const INPUT_RECORD* records, int count,
                              unsigned codePage, uint8_t* out, int capacity) {
  TakenRecords taken{0, false};
  for (int i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) taken.resized = true;
    if (record.EventType != KEY_EVENT) continue;
    uint8_t press[kKeyBytesCapacity];
    int n = KeyPressBytes(state, record.Event.KeyEvent, codePage, press);
    int repeats = record.Event.KeyEvent.wRepeatCount > 0 ? record.Event.KeyEvent.wRepeatCount : 1;
    for (int r = 0; n > 0 && r < repeats; ++r) {
      if (taken.bytes + n > capacity) return taken;
      for (int b = 0; b < n; ++b) out[taken.bytes++] = press[b];
    }
  }
  return taken;
}

}  // namespace console
