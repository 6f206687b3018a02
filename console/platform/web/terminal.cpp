// The console's device in a web browser: the page's terminal, reached through the few
// functions below, the only place where the program talks to the page.
//
// The page hands in the terminal's key bytes as a terminal would send them and shows the
// bytes written. A read waits without blocking the browser: the program's stack is set aside
// while the page waits for keys (Asyncify), so the program's code stays plain blocking
// procedures. The break is the byte Ctrl-\ (the page sends it for Ctrl-Break too), as the
// kernel takes it on a terminal: the keys typed before it are dropped, and the program is
// told through BreakSignalled. The file system's files are the page's too, and a close waits
// in the same way while the page keeps the file in the browser's storage; the break typed
// meanwhile cuts that wait short, as it does a terminal's waiting call.
#include <emscripten.h>

#include <cstring>

#include "console/model/frame.h"
#include "console/model/keys.h"
#include "console/model/screen.h"
#include "console/platform/device.h"
#include "console/platform/web/page.h"

// The page's functions, as `Module.page` of the program's instance provides them.

// The two waits for the page set the program's stack aside until the page's promise is kept,
// then resume it through ResumeAfterPage (resume.js), where the program's end stops. (Plain
// functions: the C++ formatter would split an arrow.)

// page.readKeys(capacity, timeoutMs): a promise of at most `capacity` key bytes typed and not
// yet read, waiting at most `timeoutMs` (forever when negative); empty when none came.
EM_JS(int, ReadPageKeys, (uint8_t * buffer, int capacity, int timeoutMs), {
  return Asyncify.handleSleep(function(wakeUp) {
    Module.page.readKeys(capacity, timeoutMs).then(function(keys) {
      HEAPU8.set(keys, buffer);
      ResumeAfterPage(wakeUp, keys.length);
    });
  });
});

// page.write(bytes): shows the bytes (UTF-8 and escape sequences) on the terminal; the array
// is the page's to keep.
EM_JS(void, WritePage, (const uint8_t* bytes, int count),
      { Module.page.write(HEAPU8.slice(bytes, bytes + count)); });

// page.dropKeys(): forgets the keys typed and not yet read.
EM_JS(void, DropPageKeys, (), { Module.page.dropKeys(); });

// page.readerMode(): whether a screen reader reads the terminal aloud (the page's reader mode).
EM_JS(int, PageReadsAloud, (), { return Module.page.readerMode() ? 1 : 0; });

// page.createFile(name): creates or empties the file `name` and opens it; its number.
EM_JS(int, CreatePageFileJs, (const char* name),
      { return Module.page.createFile(UTF8ToString(name)); });

// page.openFile(name): opens the existing file `name` at its end; its number, or -1.
EM_JS(int, OpenPageFileJs, (const char* name),
      { return Module.page.openFile(UTF8ToString(name)); });

// page.appendToFile(number, bytes): adds the bytes to the open file; the array is the page's.
EM_JS(void, AppendToPageFileJs, (int number, const uint8_t* bytes, int count),
      { Module.page.appendToFile(number, HEAPU8.slice(bytes, bytes + count)); });

// page.closeFile(number): a promise, kept once the page has tried to keep the closed file in
// the browser's storage, of 'closed', 'not open', or 'break' (the break typed meanwhile); 1, 0
// and 2 here.
EM_JS(int, ClosePageFileJs, (int number), {
  return Asyncify.handleSleep(function(wakeUp) {
    Module.page.closeFile(number).then(function(answer) {
      ResumeAfterPage(wakeUp, answer == 'closed' ? 1 : answer == 'break' ? 2 : 0);
    });
  });
});

namespace console {
namespace {

// The page's terminal understands every sequence of the usual table: it keeps the background
// of an erase, has scroll regions, and shows blinking text through the page. Its own
// background is the PC's black (the page's colours make it so), and a blank on it is no
// element of the page to build and lay out, where a blank on a black asked for by number is
// one: the first screen's blank rows cost the terminal's first frame about 10 ms. While a
// screen reader reads it, blanks are written as blanks, not skipped by cursor-forward, since
// only the characters written are read aloud. The page switches that mode at any time, so
// the table follows it at each read, before the output that answers a key.
constexpr OutputCapabilities PageTerminalTable() {
  OutputCapabilities can = kEcma48Terminal;
  can.blackIsOwnBackground = true;
  return can;
}

OutputCapabilities pageTerminal = PageTerminalTable();

void FollowReaderMode() {
  pageTerminal.cursorForward = PageReadsAloud() == 0;
}

struct PageTerminal {
  bool active = false;  // taken over and not yet given back
  bool breakPending = false;
  bool freshLineOwed = false;
};

PageTerminal pageTerminalState;
Frame held;  // the screen's bytes until the program waits

void WritePageText(const char* text) {
  int n = 0;
  while (text[n] != '\0') ++n;
  WritePage(reinterpret_cast<const uint8_t*>(text), n);
}

struct PageDevice final : Device {
  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override {
    int n = ReadPageKeys(buffer, capacity, timeoutMs);
    FollowReaderMode();
    if (!HoldsBreakKey(buffer, n)) return n;
    pageTerminalState.breakPending = true;
    return kInterrupted;
  }

  void HoldBytes(const uint8_t* bytes, int count) override {
    std::memcpy(held.bytes + held.size, bytes, static_cast<size_t>(count));
    held.size += count;
  }

  void WriteHeldBytes() override {
    WritePage(held.bytes, held.size);
    held.size = 0;
  }

  void DiscardInput() override { DropPageKeys(); }

  bool BreakSignalled() override {
    if (!pageTerminalState.breakPending) return false;
    pageTerminalState.breakPending = false;
    return true;
  }

  // The page's terminal keeps its 80 by 25 cells and scales its font instead.
  bool ResizeSignalled(int&, int&) override { return false; }

  void NoteCursorAtLineStart(bool atLineStart) override {
    pageTerminalState.freshLineOwed = !atLineStart;
  }

  // Colours, autowrap, and a fresh line when owed, so that what follows starts in column 1.
  void Release() override {
    if (!pageTerminalState.active) return;
    pageTerminalState.active = false;
    WritePageText(pageTerminal.attributesOff);
    WritePageText(pageTerminal.autowrapOn);
    if (pageTerminalState.freshLineOwed) WritePageText("\r\n");
    pageTerminalState.freshLineOwed = false;
  }
};

PageDevice device;

}  // namespace

void ShowOnPage(const uint8_t* bytes, int count) {
  WritePage(bytes, count);
}

int CreatePageFile(const char* name) {
  return CreatePageFileJs(name);
}

int OpenPageFile(const char* name) {
  return OpenPageFileJs(name);
}

void AppendToPageFile(int number, const uint8_t* bytes, int count) {
  AppendToPageFileJs(number, bytes, count);
}

FileError ClosePageFile(int number) {
  constexpr int kClosed = 1, kBroken = 2;
  int answer = ClosePageFileJs(number);
  if (answer == kClosed) return 0;
  return answer == kBroken ? kCallInterrupted : FileError{kInvalidHandle};
}

TerminalFacts OpenTerminal() {
  FollowReaderMode();
  WritePageText(pageTerminal.autowrapOff);
  pageTerminalState.active = true;
  return {.device = &device,
          .style = OutputStyle::Drawn,
          .columns = kDefaultColumns,
          .rows = kDefaultRows,
          .codeset = "UTF-8",
          .capabilities = &pageTerminal,
          .screenOnStandardOutput = false};
}

}  // namespace console
