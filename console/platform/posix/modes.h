// The terminal's modes while the program holds it, made from the modes it was found in: pure
// functions from one set of termios settings to another, with no call to the terminal.
#pragma once

#include <termios.h>

namespace console {

// The program's own modes, from the `saved` ones: no echo, no line editing, no output
// processing, no flow control, eight-bit bytes, reads that wait for one byte. With
// `signalCharacters` the interrupt character is Ctrl-\ (the keyboard break), and quit and
// suspend are off, so Ctrl-C and Ctrl-Z arrive as keys; without (a terminal that is not the
// controlling one), no character signals at all.
termios RawModes(const termios& saved, bool signalCharacters);

// The terminal's own line discipline as the user set it in `saved` (echo, erase, kill, flow
// control), with the break and the eight-bit bytes of `raw`: the modes while the terminal
// edits a typed line itself.
termios LineModes(const termios& saved, const termios& raw);

// The `saved` modes with no echo of any kind: a terminal that shows the screen while the keys
// come from elsewhere keeps its line mode.
termios QuietModes(const termios& saved);

// `raw` with the terminal's own output processing of `saved` back: a terminal that gets the
// screen as plain text.
termios WithOwnOutputProcessing(const termios& raw, const termios& saved);

}  // namespace console
