#include "console/console.h"

#include "console/break.h"
#include "console/model/keys.h"
#include "console/model/render.h"
#include "console/model/transcript.h"
#include "console/output.h"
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

struct ConsoleState {
  Device* device;
  OutputStyle style;
  bool open;
  ScreenModel screen;
  TerminalView view;
  Frame frame;  // the bytes of the output operation under way, held when it ends
  Charset charset;
  KeyDecoderState decoder;
  uint8_t pending[256];  // bytes read and not yet decoded
  int pendingCount;
  bool inputEnded;
  bool scanHeld;  // the second code of a key without a character, for the next ReadKey
  uint8_t heldScan;
  Transcript transcript;  // the plain style's text
  bool editing;           // the line editor is at work: its line is passed on when Enter ends it
};

ConsoleState g;

// A key as the console takes it: `ended` when the input has run out.
struct TakenKey {
  Key key;
  bool ended;
};

// A plain style's frame is held before a long run of lines could fill it: its lines are
// whole, and a plain style has no escape sequences to cut in half.
void HoldFrameWhenFull() {
  if (g.frame.size > kFrameCapacity - 4 * kTranscriptLineCapacity)
    HoldOutput(g.frame, TranscriptAtLineStart(g.transcript));
}

// Takes a change of the terminal's size: the next render draws the screen anew (a device
// that takes cells redraws it itself).
bool TakeResize() {
  int columns = 0;
  int rows = 0;
  if (g.style == OutputStyle::Plain || !g.device->ResizeSignalled(columns, rows)) return false;
  if (g.style == OutputStyle::Drawn) ForgetView(g.view, columns, rows);
  return true;
}

// Holds, for the next wait, what the terminal needs to show what changed on the screen model
// since the last call (or, in the plain style, the text collected), and where the cursor
// will stand. A device that takes cells shows the model itself when the program waits.
void HoldChanges() {
  bool atLineStart = true;
  if (g.style == OutputStyle::Drawn) {
    TakeResize();
    RenderChanges(g.screen, g.view, g.charset, g.frame);
    atLineStart = g.screen.column == 1;
  } else if (g.style == OutputStyle::Cells) {
    TakeResize();
    atLineStart = g.screen.column == 1;
  } else {
    // What stands left of the last character can no longer change, save by the line editor.
    if (!g.editing) PassOnTranscript(g.transcript, g.charset, g.frame);
    atLineStart = TranscriptAtLineStart(g.transcript);
  }
  HoldOutput(g.frame, atLineStart);
}

void Consume(int count) {
  for (int i = count; i < g.pendingCount; ++i) g.pending[i - count] = g.pending[i];
  g.pendingCount -= count;
}

// Reads more key bytes, waiting at most `timeoutMs`; false when nothing came.
bool ReadMore(int timeoutMs) {
  // Bytes read after the last ones were all decoded did not arrive with them.
  if (g.pendingCount == 0) NoteSeparateRead(g.decoder);
  // What the screen shows goes out before the wait; a break that cut it short is taken.
  ShowHeldOutput();
  TakePendingBreak();
  int n = g.device->ReadInput(g.pending + g.pendingCount,
                              static_cast<int>(sizeof g.pending) - g.pendingCount, timeoutMs);
  if (n == kEndOfInput) g.inputEnded = true;
  if (n > 0) g.pendingCount += n;
  return n > 0;
}

// Redraws after a resize that came while waiting for a key.
void FollowResize() {
  if (TakeResize()) HoldChanges();
}

// Takes the next key, waiting for it as long as it takes; a break, a resize and an
// incomplete escape sequence are dealt with on the way. `ended` once the input has run out.
TakenKey NextKey() {
  for (;;) {
    TakePendingBreak();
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
      TakePendingBreak();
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
    if (g.style == OutputStyle::Plain) {
      PutTranscriptByte(g.transcript, bytes[i], g.charset, g.frame);
      HoldFrameWhenFull();
    }
  }
}

void EndConsoleOutput() {
  HoldChanges();
  TakePendingBreak();
}

void TakePendingBreak() {
  if (g.open && g.device->BreakSignalled()) NoteBreak();
  if (TakeNotedBreak()) KeyboardBreak();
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
  HoldChanges();
  CloseOutput();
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
  g.transcript = Transcript{};
  g.editing = false;
  g.frame.size = 0;
  ResetScreen(g.screen, facts.columns, facts.rows, kStartAttribute);
  g.screen.cleared = false;
  AssumeBlankView(g.view, g.screen, kStartAttribute, *facts.capabilities);
  StartOutput(*facts.device, facts.style, g.screen);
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
  if (g.style == OutputStyle::Plain) {
    ClearTranscript(g.transcript, g.charset, g.frame);
    HoldFrameWhenFull();
  }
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
  // Where the terminal edits and echoes the line itself, the line's keys come when it ends,
  // and the console's echo only keeps its screen model true. Keys already read came
  // without the terminal's echo: the console edits their line.
  bool byTerminal = false;
  if (g.pendingCount == 0) {
    // The program is about to wait: the prompt goes out before the terminal echoes after it.
    ShowHeldOutput();
    byTerminal = g.device->EditLinesOnTerminal(true);
  }
  for (;;) {
    TakenKey taken = NextKey();
    if (taken.ended) {
      g.editing = false;
      if (byTerminal) g.device->EditLinesOnTerminal(false);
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
  if (!byTerminal) {
    Echo(kLineEnd, 2);
    return true;
  }
  g.device->EditLinesOnTerminal(false);
  // The terminal shows the line and its end already: the model takes them, the terminal
  // gets nothing more.
  PutConsoleBytes(kLineEnd, 2);
  DropShownOutput(g.frame, true);
  TakePendingBreak();
  return true;
}

const ScreenModel& Screen() {
  return g.screen;
}

}  // namespace console
