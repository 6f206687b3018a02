// The terminal's output capabilities: which ECMA-48 sequences the renderer and the way out
// may send, and what the terminal can show.
//
// The platform fills the table (from the terminal database, or the browser terminal's own),
// so no file above the device writes an escape sequence of its own. Parameterised sequences
// are the introducer, decimal parameters and a final byte; the table says which exist.
#pragma once

namespace console {

struct OutputCapabilities {
  // Fixed sequences; an empty text where the terminal lacks the capability.
  const char* clearScreen;  // ED 2, in the current background where the terminal has bce
  const char* autowrapOff;  // DECAWM reset: the screen model decides every wrap
  const char* autowrapOn;   // DECAWM set, for the way out
  // SGR 0, for the way out. The colours are always set with SGR codes, so SGR 0 resets them
  // in the same words, whatever reset of its own the terminal may have.
  const char* attributesOff;
  const char* bell;       // BEL
  const char* insertOn;   // IRM set "4 h": characters written push the rest of the row right
  const char* insertOff;  // IRM reset "4 l"
  // The control sequence introducer of CUP, CUF, CUB, CUU, CUD, ICH, DECSTBM and SGR.
  const char* introducer;
  // CUP "row ; column H", and a terminal that takes the CSI sequences at all: without it the
  // screen is shown as plain text.
  bool cursorAddress;
  bool cursorForward;          // CUF "n C"
  bool cursorBack;             // CUB "n D"
  bool cursorUp;               // CUU "n A"
  bool cursorDown;             // CUD "n B"
  bool insertCharacter;        // ICH "n @"
  bool scrollRegion;           // DECSTBM "top ; bottom r", and "r" for the whole terminal
  bool brightColours;          // SGR 90-97 for the light foregrounds
  bool blink;                  // SGR 5 and 25
  bool backgroundColourErase;  // an erase paints the current background
  // A character written into the last column moves the cursor on to the next row, scrolling
  // on the last one...
  bool autoMargins;
  // ...but only when the next character comes, so the last cell can be written safely.
  bool wrapDeferred;
  // The plain transcript ends each line with CR LF, as the system's own text files do, in
  // place of LF alone.
  bool lineEndsCrLf;
  // The terminal's own background (SGR 49) is the PC's black: black is asked for as that
  // background, on which a blank is a cell the terminal has nothing to draw for.
  bool blackIsOwnBackground;
};

// What nearly every terminal in use understands: the table used when nothing better is known.
inline constexpr OutputCapabilities kEcma48Terminal = {
    .clearScreen = "\x1b[2J",
    .autowrapOff = "\x1b[?7l",
    .autowrapOn = "\x1b[?7h",
    .attributesOff = "\x1b[0m",
    .bell = "\a",
    .insertOn = "\x1b[4h",
    .insertOff = "\x1b[4l",
    .introducer = "\x1b[",
    .cursorAddress = true,
    .cursorForward = true,
    .cursorBack = true,
    .cursorUp = true,
    .cursorDown = true,
    .insertCharacter = true,
    .scrollRegion = true,
    .brightColours = true,
    .blink = true,
    .backgroundColourErase = true,
    .autoMargins = true,
    .wrapDeferred = true,
    .lineEndsCrLf = false,
    .blackIsOwnBackground = false,
};

}  // namespace console
