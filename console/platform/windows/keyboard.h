// The console's key events as the bytes the console's key decoder reads: a character in the
// text code page, or, for a key without one, the sequence of the common terminals that names
// it with its Shift, Ctrl and Alt, so that the keyboard model gives it the PC's scan code.
#pragma once

#include <windows.h>

#include <cstdint>

namespace console {

// Room for the bytes of one key press.
inline constexpr int kKeyBytesCapacity = 16;

// What the keyboard carries from one key event to the next: whether digits typed on the number
// pad with Alt held are composing a character, which comes as Alt is released.
struct KeyboardState {
  bool composing = false;
};

// The bytes of one press of `key` (its repeats aside), in `codePage` for a character: 0 for a
// key that gives nothing (a key released, a modifier alone, a key without a character that has
// no sequence, a digit composing a character); a sequence that names no key for Alt with a
// character key, so that it is a key without a character; NUL for Ctrl-@.
int KeyPressBytes(KeyboardState& state, const KEY_EVENT_RECORD& key, unsigned codePage,
                  uint8_t* out);

// What a run of input records gave: the bytes of their key presses, and whether the console's
// size changed among them.
struct TakenRecords {
  int bytes;
  bool resized;
};

// Puts the bytes of `records`' key presses, repeats included, into `out` as far as
// `capacity` allows (what does not fit is dropped); notes a change of size.
TakenRecords TakeInputRecords(KeyboardState& state, const INPUT_RECORD* records, int count,
                              unsigned codePage, uint8_t* out, int capacity);

}  // namespace console
