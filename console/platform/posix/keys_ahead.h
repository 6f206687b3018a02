// The keys that the waits for room (and, where the break comes as a key, the waits for a
// named pipe's reader) read ahead of the console, so that the terminal's input never fills
// while the program is not reading: a full input queue no longer turns the break key into the
// break signal, and where the break comes as a key, it is among them. At most kKeysAheadBound
// bytes of them are kept for the console; the rest are dropped, the break key never.
#pragma once

#include <stdint.h>

namespace console {

// How many bytes of keys a wait keeps for the console.
inline constexpr int kKeysAheadBound = 4096;

// Notes `fd` as the terminal the keys come from. `breakIsKey`: it signals nothing (one that is
// not the controlling terminal), so the break comes as a byte among the keys, and the waits
// that have no end of their own end at it as at the break signal.
void NoteKeyInput(int fd, bool breakIsKey);

// Whether the break may come as a key (NoteKeyInput).
bool BreakComesAsAKey();

// The descriptor a wait watches for keys to read ahead, or -1 (which poll passes over): none
// before a terminal is noted, or once it has hung up.
int KeysToWatch();

// Reads what was typed, after the keys read ahead already; what does not fit is dropped. The
// break key among them, where it comes as a key, drops them all and notes the break. Called
// once the descriptor of KeysToWatch is readable.
void ReadKeysAhead();

// Waits at most `timeoutMs` for keys on the break key's terminal, or for a signal, and reads
// the keys ahead; true once a break or an ending signal has come.
bool InterruptedWithin(int timeoutMs);

// Takes the keys read ahead, at most `capacity` of them; 0 when there are none.
int TakeKeysReadAhead(uint8_t* buffer, int capacity);

// How many keys are read ahead and not yet taken.
int KeysReadAhead();

// Drops the keys read ahead, as the terminal drops those typed ahead.
void DropKeysReadAhead();

// True once per break key read ahead; the keys before it went with it, as they do where the
// terminal signals it.
bool TakeBreakKeyReadAhead();

}  // namespace console
