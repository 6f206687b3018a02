#include "console/console.h"

#include "console/break.h"
#include "console/model/keys.h"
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
  bool open;
  const Charset* charset;  // the terminal's, which outlives the console
  KeyDecoderState decoder;
  uint8_t pending[256];  // bytes read and not yet decoded
  int pendingCount;
  bool inputEnded;
  bool scanHeld;  // the second code of a key without a character, for the next ReadKey
  uint8_t heldScan;
  bool editing;        // the line editor is at work on the cursor's line until Enter ends it
  ScreenModel screen;  // last: its cells past the screen's size are never touched
};

// Zero bytes at start (constinit): no code runs for it before main, and no page is touched
// until the console starts.
constinit ConsoleState consoleState{};

// A key as the console takes it: `ended` when the input has run out.
struct TakenKey {
  Key key;
  bool ended;
};

// Holds, for the next wait, what the terminal needs to show what changed on the screen model
// since the last call.
void HoldChanges() {
  HoldOutput(consoleState.editing);
}

// Shows what is held before a wait. An output that refused it (a full device) fails the
// statement under way as a file's write does, and ends the input, so that the statement ends
// and its check stops the program; true then.
bool ShowHeldOutputOrFail() {
  ShowHeldOutput();
  uint16_t failure = consoleState.device->TakeOutputFailure();
  if (failure == 0) return false;
  FailIo(failure);
  consoleState.inputEnded = true;
  return true;
}

void Consume(int count) {
  for (int i = count; i < consoleState.pendingCount; ++i)
    consoleState.pending[i - count] = consoleState.pending[i];
  consoleState.pendingCount -= count;
}

// Reads more key bytes, waiting at most `timeoutMs`; false when nothing came.
bool ReadMore(int timeoutMs) {
  // Bytes read after the last ones were all decoded did not arrive with them.
  if (consoleState.pendingCount == 0) NoteSeparateRead(consoleState.decoder);
  // What the screen shows goes out before the wait; a break that cut it short is taken.
  if (ShowHeldOutputOrFail()) return false;
  TakePendingBreak();
  int n = consoleState.device->ReadInput(
      consoleState.pending + consoleState.pendingCount,
      static_cast<int>(sizeof consoleState.pending) - consoleState.pendingCount, timeoutMs);
  if (n == kEndOfInput) consoleState.inputEnded = true;
  if (n > 0) consoleState.pendingCount += n;
  return n > 0;
}

// Redraws after a resize that came while waiting for a key.
void RedrawAfterResize() {
  if (FollowResize()) HoldChanges();
}

// Takes the next key, waiting for it as long as it takes; a break, a resize and an
// incomplete escape sequence are dealt with on the way. `ended` once the input has run out.
TakenKey NextKey() {
  for (;;) {
    TakePendingBreak();
    RedrawAfterResize();
    if (consoleState.pendingCount == 0) {
      if (consoleState.inputEnded) return {{kCtrlZ, 0}, true};
      ReadMore(-1);
      continue;
    }
    DecodeResult r = DecodeKey(consoleState.decoder, *consoleState.charset, consoleState.pending,
                               consoleState.pendingCount, consoleState.inputEnded);
    // An incomplete sequence: wait a moment for its rest, else take it as it stands.
    if (r.status == DecodeStatus::NeedMore && !ReadMore(kEscapePauseMs) && !consoleState.inputEnded)
      r = DecodeKey(consoleState.decoder, *consoleState.charset, consoleState.pending,
                    consoleState.pendingCount, true);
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
  for (int i = 0; i < count; ++i) PutByte(consoleState.screen, bytes[i]);
  TakeScreenBytes(bytes, count);
}

void EndConsoleOutput() {
  HoldChanges();
  TakePendingBreak();
}

void TakePendingBreak() {
  if (consoleState.open && consoleState.device->BreakSignalled()) NoteBreak();
  if (TakeNotedBreak()) KeyboardBreak();
}

void KeyboardBreak() {
  consoleState.device->DiscardInput();
  consoleState.pendingCount = 0;
  static constexpr uint8_t kBreakEcho[] = {'^', 'C', 13, 10};
  PutConsoleBytes(kBreakEcho, 4);
  CloseConsole();
  EndProcess(255);
}

void CloseConsole() {
  if (!consoleState.open) return;
  consoleState.open = false;
  HoldChanges();
  CloseOutput();
  // What the last of the output met is the end's to report.
  if (uint16_t failure = consoleState.device->TakeOutputFailure(); failure != 0) FailIo(failure);
  consoleState.device->Release();
}

void StartConsole(const TerminalFacts& facts, const Charset& charset) {
  consoleState.device = facts.device;
  consoleState.charset = &charset;
  consoleState.decoder = {};
  consoleState.pendingCount = 0;
  consoleState.inputEnded = false;
  consoleState.scanHeld = false;
  consoleState.editing = false;
  ResetScreen(consoleState.screen, facts.columns, facts.rows, facts.startAttribute);
  consoleState.screen.cleared = false;
  StartOutput(facts, consoleState.screen, charset);
  ConsoleInput = TextFile{};
  ConsoleInput.state = FileState::OpenForInput;
  ConsoleOutput = TextFile{};
  ConsoleOutput.state = FileState::OpenForOutput;
  consoleState.open = true;
}

void SetTextColor(uint8_t colour) {
  consoleState.screen.attr = ColourAttribute(consoleState.screen.attr, colour);
}

void ClearScreen() {
  ClearModel(consoleState.screen);
  TakeScreenClear();
  EndConsoleOutput();
}

uint8_t ReadKey() {
  if (consoleState.scanHeld) {
    consoleState.scanHeld = false;
    return consoleState.heldScan;
  }
  Key key = NextKey().key;
  if (key.code == 0) {
    consoleState.scanHeld = true;
    consoleState.heldScan = key.scan;
  }
  return key.code;
}

bool ReadConsoleLine() {
  TextFile& line = ConsoleInput;
  int length = 0;
  consoleState.scanHeld = false;
  consoleState.editing = true;
  // Where the terminal edits and echoes the line itself, the line's keys come when it ends,
  // and the console's echo only keeps its screen model true. Keys already read came
  // without the terminal's echo: the console edits their line.
  bool byTerminal = false;
  if (consoleState.pendingCount == 0) {
    // The program is about to wait: the prompt goes out before the terminal echoes after it.
    ShowHeldOutputOrFail();
    byTerminal = consoleState.device->LetTerminalEditLines(true);
  }
  for (;;) {
    TakenKey taken = NextKey();
    if (taken.ended) {
      consoleState.editing = false;
      if (byTerminal) consoleState.device->LetTerminalEditLines(false);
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
  consoleState.editing = false;
  if (!byTerminal) {
    Echo(kLineEnd, 2);
    return true;
  }
  consoleState.device->LetTerminalEditLines(false);
  // The terminal shows the line and its end already: the model takes them, the terminal
  // gets nothing more.
  PutConsoleBytes(kLineEnd, 2);
  DropShownOutput(true);
  TakePendingBreak();
  return true;
}

const ScreenModel& Screen() {
  return consoleState.screen;
}

}  // namespace console
