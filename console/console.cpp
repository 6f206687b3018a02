#include "console/console.h"

#include <algorithm>

#include "console/model/keys.h"
#include "console/model/render.h"
#include "console/platform/process.h"

namespace console {

TextFile ConsoleInput;
TextFile ConsoleOutput;

namespace {

// How long the rest of an escape sequence may take to arrive after its Esc.
constexpr int kEscapePauseMs = 40;
constexpr int kMaxLineLength = 126;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlZ = 26;

// The plain style's open line: the cells of the screen's current line as they stand, in
// code page 866; passed on as far as they can no longer change, the rest when the line ends.
constexpr int kPlainLineCapacity = 512;

struct PlainLine {
  uint8_t cells[kPlainLineCapacity];
  int length;  // cells written on this line
  int cursor;
  int passed;      // cells already passed on: changes left of this are lost
  bool anyLine;    // a line has been passed on since the start
  bool lastEmpty;  // the last line passed on was empty
};

struct ConsoleState {
  Device* device;
  OutputStyle style;
  bool open;
  ScreenModel screen;
  TerminalView view;
  Frame frame;  // the bytes of the output operation under way
  Charset charset;
  KeyDecoderState decoder;
  uint8_t pending[256];  // bytes read and not yet decoded
  int pendingCount;
  bool inputEnded;
  bool scanHeld;  // the second code of a key without a character, for the next ReadKey
  uint8_t heldScan;
  PlainLine plain;
  bool editing;  // the line editor is at work: its line is passed on when Enter ends it
};

ConsoleState g;

// A key as the console takes it: `ended` when the input has run out.
struct TakenKey {
  Key key;
  bool ended;
};

void WriteFrame() {
  if (g.frame.size > 0 && g.device != nullptr) g.device->WriteOutput(g.frame.bytes, g.frame.size);
  g.frame.size = 0;
}

// The plain-text stream: each line as the screen shows it when it ends, without trailing
// blanks, and a LF for each line end.

// Passes on the open line's cells up to `end` in the terminal's encoding.
void PassOnPlain(int end) {
  PlainLine& line = g.plain;
  for (; line.passed < end; ++line.passed) {
    uint8_t b = line.cells[line.passed];
    int length = g.charset.length[b];
    if (length == 0) {
      g.frame.bytes[g.frame.size++] = '?';
    } else {
      for (int i = 0; i < length; ++i) g.frame.bytes[g.frame.size++] = g.charset.bytes[b][i];
    }
  }
  if (g.frame.size > kFrameCapacity - 4 * kPlainLineCapacity) WriteFrame();
}

// The open line's length without its trailing blanks, but never less than what is passed on.
int ShownPlainLength() {
  const PlainLine& line = g.plain;
  int end = line.length;
  while (end > line.passed && line.cells[end - 1] == ' ') --end;
  return end;
}

void EndPlainLine() {
  PlainLine& line = g.plain;
  int end = ShownPlainLength();
  PassOnPlain(end);
  g.frame.bytes[g.frame.size++] = '\n';
  line.lastEmpty = end == 0;
  line.anyLine = true;
  line.length = 0;
  line.cursor = 0;
  line.passed = 0;
}

void PutPlainByte(uint8_t b) {
  PlainLine& line = g.plain;
  if (b == 10) {
    EndPlainLine();
  } else if (b == 13) {
    line.cursor = 0;
  } else if (b == 8) {
    if (line.cursor > 0) --line.cursor;
  } else if (b != 7) {
    // A line longer than the open line holds goes on as a new stretch of the same line.
    if (line.cursor == kPlainLineCapacity) {
      PassOnPlain(line.length);
      line.length = line.cursor = line.passed = 0;
    }
    line.cells[line.cursor++] = b;
    line.length = std::max(line.length, line.cursor);
  }
}

// A clear ends the open line and leaves one empty line, so that what follows stands apart.
void ClearPlain() {
  PlainLine& line = g.plain;
  if (line.length > 0 || line.passed > 0) EndPlainLine();
  if (line.anyLine && !line.lastEmpty) {
    g.frame.bytes[g.frame.size++] = '\n';
    line.lastEmpty = true;
  }
}

// Takes a change of the terminal's size: the next render draws the screen anew.
bool TakeResize() {
  int columns = 0;
  int rows = 0;
  if (g.style != OutputStyle::Drawn || !g.device->ResizeSignalled(columns, rows)) return false;
  ForgetView(g.view, columns, rows);
  return true;
}

// Makes the terminal show what changed on the screen model since the last call (or, in the
// plain style, passes on the text collected), in one write; tells the device where the
// cursor stands.
void ShowChanges() {
  bool atLineStart = true;
  if (g.style == OutputStyle::Drawn) {
    TakeResize();
    RenderChanges(g.screen, g.view, g.charset, g.frame);
    atLineStart = g.screen.column == 1;
  } else {
    // What stands left of the last character can no longer change, save by the line editor.
    if (!g.editing) PassOnPlain(ShownPlainLength());
    atLineStart = g.plain.passed == 0;
  }
  WriteFrame();
  g.device->NoteCursorAtLineStart(atLineStart);
}

// Ends the program with the break when the device has seen one.
void TakeBreak() {
  if (g.device->BreakSignalled()) KeyboardBreak();
}

void Consume(int count) {
  for (int i = count; i < g.pendingCount; ++i) g.pending[i - count] = g.pending[i];
  g.pendingCount -= count;
}

// Reads more key bytes, waiting at most `timeoutMs`; false when nothing came.
bool ReadMore(int timeoutMs) {
  // Bytes read after the last ones were all decoded did not arrive with them.
  if (g.pendingCount == 0) NoteSeparateRead(g.decoder);
  int n = g.device->ReadInput(g.pending + g.pendingCount,
                              static_cast<int>(sizeof g.pending) - g.pendingCount, timeoutMs);
  if (n == kEndOfInput) g.inputEnded = true;
  if (n > 0) g.pendingCount += n;
  return n > 0;
}

// Redraws after a resize that came while waiting for a key.
void FollowResize() {
  if (TakeResize()) ShowChanges();
}

// Takes the next key, waiting for it as long as it takes; a break, a resize and an
// incomplete escape sequence are dealt with on the way. `ended` once the input has run out.
TakenKey NextKey() {
  for (;;) {
    TakeBreak();
    FollowResize();
    if (g.pendingCount == 0) {
      if (g.inputEnded) return {{kCtrlZ, 0}, true};
      ReadMore(-1);
      continue;
    }
    DecodeResult r = DecodeKey(g.decoder, g.charset, g.pending, g.pendingCount, g.inputEnded);
    // An incomplete sequence: wait a moment for its rest, else take it as it stands.
    if (r.status == DecodeStatus::NeedMore && !ReadMore(kEscapePauseMs) && !g.inputEnded)
      r = DecodeKey(g.decoder, g.charset, g.pending, g.pendingCount, true);
    if (r.status == DecodeStatus::NeedMore) continue;
    Consume(r.consumed);
    if (r.status == DecodeStatus::Decoded) {
      TakeBreak();
      return {r.key, false};
    }
  }
}

void Echo(const uint8_t* bytes, int count) {
  PutConsoleBytes(bytes, count);
  EndConsoleOutput();
}

void EchoRubOut() {
  static constexpr uint8_t kRubOut[] = {kBackspace, ' ', kBackspace};
  Echo(kRubOut, 3);
}

}  // namespace

void PutConsoleBytes(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    PutByte(g.screen, bytes[i]);
    if (g.style == OutputStyle::Plain) PutPlainByte(bytes[i]);
  }
}

void EndConsoleOutput() {
  ShowChanges();
  TakeBreak();
}

void TakePendingBreak() {
  TakeBreak();
}

void KeyboardBreak() {
  g.device->DiscardInput();
  g.pendingCount = 0;
  static constexpr uint8_t kBreakEcho[] = {'^', 'C', 13, 10};
  PutConsoleBytes(kBreakEcho, 4);
  CloseConsole();
  EndProcess(255);
}

void CloseConsole() {
  if (!g.open) return;
  g.open = false;
  ShowChanges();
  g.device->Release();
}

void StartConsole(const TerminalFacts& facts, const Charset& charset) {
  g.device = facts.device;
  g.style = facts.style;
  g.charset = charset;
  g.decoder = {};
  g.pendingCount = 0;
  g.inputEnded = false;
  g.scanHeld = false;
  g.plain = PlainLine{};
  g.editing = false;
  g.frame.size = 0;
  ResetScreen(g.screen, facts.columns, facts.rows, kStartAttribute);
  g.screen.cleared = false;
  AssumeBlankView(g.view, g.screen, kStartAttribute, *facts.capabilities);
  ConsoleInput = TextFile{};
  ConsoleInput.state = FileState::OpenForInput;
  ConsoleOutput = TextFile{};
  ConsoleOutput.state = FileState::OpenForOutput;
  g.open = true;
}

void SetTextColor(uint8_t colour) {
  g.screen.attr = ColourAttribute(g.screen.attr, colour);
}

void ClearScreen() {
  ClearModel(g.screen);
  if (g.style == OutputStyle::Plain) ClearPlain();
  EndConsoleOutput();
}

uint8_t ReadKey() {
  if (g.scanHeld) {
    g.scanHeld = false;
    return g.heldScan;
  }
  Key key = NextKey().key;
  if (key.code == 0) {
    g.scanHeld = true;
    g.heldScan = key.scan;
  }
  return key.code;
}

bool ReadConsoleLine() {
  TextFile& line = ConsoleInput;
  int length = 0;
  g.scanHeld = false;
  g.editing = true;
  for (;;) {
    TakenKey taken = NextKey();
    if (taken.ended) {
      g.editing = false;
      return false;
    }
    uint8_t code = taken.key.code;
    if (code == kEnter) break;
    if (code == kBackspace && length > 0) {
      --length;
      EchoRubOut();
    } else if (code == kEsc) {
      for (; length > 0; --length) EchoRubOut();
    } else if (code >= 32 && length < kMaxLineLength) {
      line.buffer[length++] = code;
      Echo(&code, 1);
    }
  }
  static constexpr uint8_t kLineEnd[] = {13, 10};
  line.buffer[length] = 13;
  line.buffer[length + 1] = 10;
  line.fill = length + 2;
  line.position = 0;
  g.editing = false;
  Echo(kLineEnd, 2);
  return true;
}

const ScreenModel& Screen() {
  return g.screen;
}

}  // namespace console
