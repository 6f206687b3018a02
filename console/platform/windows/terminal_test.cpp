/*
 * Runs the Windows device against a console held in memory and checks what reaches it: modes,
 * cells, cursor, keys, resizes, blinking, breaks and the way out. The fixture opens the device on
 * a FakeConsole and resets the one screen model that its tests share. A test then puts bytes into
 * the model and sends it out with Show, or queues input records and calls ReadInput, and looks at
 * the fake's fields. The device's own state is global, so a test that opens it again releases it
 * first, and TearDown releases it before the fake goes.
 */
#include "console/platform/windows/terminal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "console/model/screen.h"
#include "console/platform/windows/control.h"

namespace console {
namespace {

HANDLE const kKeys = reinterpret_cast<HANDLE>(0x100);
HANDLE const kScreen = reinterpret_cast<HANDLE>(0x200);
constexpr DWORD kUsersKeyModes = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                 ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE;
constexpr DWORD kUsersScreenModes = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

// A console of the tests' own: its cells and modes kept, its keys and size given by the test,
// and a clock that moves only while the device waits.
struct FakeConsole final : ConsoleApi {
  std::deque<INPUT_RECORD> keys;
  CHAR_INFO cells[40][120]{};
  std::vector<SMALL_RECT> writes;  // the region of every call that wrote cells
  SMALL_RECT window{0, 0, 79, 24};
  COORD cursor{0, 0};
  std::map<HANDLE, DWORD> modes{{kKeys, kUsersKeyModes}, {kScreen, kUsersScreenModes}};
  WORD attributes = 0x1F;
  std::wstring text;  // written through the console's own output
  ULONGLONG now = 1000;
  bool animation = true;

  InputWait WaitForKeysOrWake(HANDLE, HANDLE wake, DWORD ms) override {
    // The wake event is a real one that the device creates with auto-reset, so this look, which
    // does not wait, also clears it: one signal wakes one wait. It comes before the keys, so a
    // break is told even when keys are queued.
    if (WaitForSingleObject(wake, 0) == WAIT_OBJECT_0) return InputWait::Woken;
    if (!keys.empty()) return InputWait::Keys;
    // The device takes Failed as the end of its input, so a missing event shows as kEndOfInput and
    // not as a hung test.
    if (ms == INFINITE) return InputWait::Failed;  // a test never waits for ever
    // The whole wait passes at once on the fake clock, so timeouts and blinking cost no real time
    // and come out the same in each run.
    now += ms;
    return InputWait::TimedOut;
  }
  int ReadRecords(HANDLE, INPUT_RECORD* records, int capacity) override {
    int n = 0;
    for (; n < capacity && !keys.empty(); ++n, keys.pop_front()) records[n] = keys.front();
    return n;
  }
  void FlushInput(HANDLE) override { keys.clear(); }
  void WriteCells(HANDLE, const CHAR_INFO* from, COORD size, SMALL_RECT region) override {
    writes.push_back(region);
    for (int r = 0; r < size.Y; ++r)
      for (int c = 0; c < size.X; ++c)
        cells[region.Top + r][region.Left + c] = from[r * size.X + c];
  }
  void SetCursor(HANDLE, COORD at) override { cursor = at; }
  bool ReadScreenInfo(HANDLE, CONSOLE_SCREEN_BUFFER_INFO& info) override {
    info = {};
    info.dwSize = COORD{120, 40};
    info.srWindow = window;
    info.dwCursorPosition = cursor;
    info.wAttributes = attributes;
    return true;
  }
  bool ReadAttributeAt(HANDLE, COORD at, WORD& attribute) override {
    attribute = cells[at.Y][at.X].Attributes;
    return true;
  }
  bool GetMode(HANDLE handle, DWORD& mode) override {
    mode = modes[handle];
    return true;
  }
  void SetMode(HANDLE handle, DWORD mode) override { modes[handle] = mode; }
  void SetTextAttributes(HANDLE, WORD a) override { attributes = a; }
  void GetCursorLook(HANDLE, CONSOLE_CURSOR_INFO& look) override { look = {25, TRUE}; }
  void SetCursorLook(HANDLE, const CONSOLE_CURSOR_INFO&) override {}
  void WriteText(HANDLE, const wchar_t* t, int count) override { text.append(t, count); }
  int AttachedProcesses() override { return 2; }
  bool AnimationWanted() override { return animation; }
  ULONGLONG NowMs() override { return now; }
  // Says on standard error whether the console was given back, for a test of the way out.
  [[noreturn]] void Exit(UINT status) override {
    bool givenBack =
        modes[kKeys] == kUsersKeyModes && modes[kScreen] == kUsersScreenModes && attributes == 0x1F;
    std::fprintf(stderr, givenBack ? "given back\n" : "not given back\n");
    std::fflush(stderr);
    ExitProcess(status);
  }
};

INPUT_RECORD KeyDown(WORD virtualKey, wchar_t c) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = c;
  return record;
}

class ConsoleDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    facts = OpenDevice(fake, {kKeys, kScreen, true, true});
    ResetScreen(screen, facts.columns, facts.rows, kStartAttribute);
  }
  // Release clears the device's active flag, so the GiveBack that OpenDevice leaves for the
  // program's exit returns at once and does not touch this test's fake, gone by then.
  void TearDown() override { facts.device->Release(); }
  void Show() {
    facts.device->ShowCells(screen);
    ForgetChanges(screen);
  }
  void Put(const char* bytes) {
    for (const char* b = bytes; *b != '\0'; ++b) PutByte(screen, static_cast<uint8_t>(*b));
  }

  FakeConsole fake;
  TerminalFacts facts{};
  static ScreenModel screen;
};
ScreenModel ConsoleDeviceTest::screen;

TEST_F(ConsoleDeviceTest, TakesTheConsoleOverAndGivesItBack) {
  EXPECT_EQ(facts.style, OutputStyle::Cells);
  EXPECT_EQ(fake.modes[kKeys],
            DWORD{ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE})
      << "no line input, no echo, Ctrl-C a key";
  EXPECT_EQ(fake.modes[kScreen] & ENABLE_WRAP_AT_EOL_OUTPUT, 0u);
  facts.device->NoteCursorAtLineStart(false);
  facts.device->Release();
  // The second call finds the active flag already cleared and does nothing; otherwise the text
  // would hold two line ends.
  facts.device->Release();
  EXPECT_EQ(fake.modes[kKeys], kUsersKeyModes);
  EXPECT_EQ(fake.modes[kScreen], kUsersScreenModes);
  EXPECT_EQ(fake.attributes, 0x1F);
  EXPECT_EQ(fake.text, L"\r\n") << "a fresh line once, for the shell's prompt";
}

TEST_F(ConsoleDeviceTest, OnlyTheChangedRowsGoOutInOneCall) {
  ClearModel(screen);
  Show();
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(fake.writes[0].Top, 0);
  EXPECT_EQ(fake.writes[0].Bottom, 24);
  Put("\r\n\r\nab");
  // The bottom-right cell is written like any other.
  CellAt(screen, 80, 25) = Cell{'z', kLightGreen};
  Show();
  // Only rows 2 and 24, counted from 0, were changed, yet one region from the first to the last of
  // them goes out, the rows between included.
  ASSERT_EQ(fake.writes.size(), 2u);
  EXPECT_EQ(fake.writes[1].Top, 2);
  EXPECT_EQ(fake.writes[1].Bottom, 24);
  EXPECT_EQ(fake.cells[2][1].Char.UnicodeChar, L'b');
  EXPECT_EQ(fake.cells[24][79].Char.UnicodeChar, L'z');
  EXPECT_EQ(fake.cells[24][79].Attributes, kLightGreen);
  Show();
  EXPECT_EQ(fake.writes.size(), 2u) << "nothing changed, nothing sent";
}

TEST_F(ConsoleDeviceTest, TheScreenStandsInTheWindowAndShowsCp866AsUnicode) {
  facts.device->Release();
  fake.window = SMALL_RECT{0, 10, 79, 34};  // the window scrolled down the buffer
  facts = OpenDevice(fake, {kKeys, kScreen, true, true});
  Put("\xAF");  // code page 866's п
  Show();
  // Row 0 of the screen is row 10 of the buffer here, so the letter lands at column 0, row 10, and
  // the cursor one column further on.
  EXPECT_EQ(fake.cells[10][0].Char.UnicodeChar, L'п');
  EXPECT_EQ(fake.cursor.X, 1);
  EXPECT_EQ(fake.cursor.Y, 10);
}

TEST_F(ConsoleDeviceTest, TheScreenStartsInTheColoursUnderTheCursor) {
  // Opening again without this would save the device's own modes as the user's.
  facts.device->Release();
  fake.cursor = COORD{5, 2};
  fake.cells[2][5].Attributes = 0x1E;  // yellow on blue, as cmd's "color 1E" leaves it
  fake.cells[2][6].Attributes = 0x07;
  facts = OpenDevice(fake, {kKeys, kScreen, true, true});
  EXPECT_EQ(facts.startAttribute, 0x1E);
  facts.device->Release();
  fake.cells[2][5].Attributes = 0x9E;  // a bright background, which is the blink bit here
  facts = OpenDevice(fake, {kKeys, kScreen, true, true});
  EXPECT_EQ(facts.startAttribute, 0x1E);
}

// The record of the blinking cell's colours the console was given while the device waited.
std::vector<WORD> BlinkSeen(FakeConsole& fake, Device& device) {
  std::vector<WORD> seen;
  uint8_t bytes[16];
  for (int wait = 0; wait < 8; ++wait) {
    device.ReadInput(bytes, 16, 250);
    // A colour goes in only when it differs from the last one, so the list holds the turns of the
    // blink and not the eight samples.
    if (seen.empty() || seen.back() != fake.cells[0][0].Attributes)
      seen.push_back(fake.cells[0][0].Attributes);
  }
  return seen;
}

TEST_F(ConsoleDeviceTest, BlinkingCellsTurnWhileTheDeviceWaitsForKeys) {
  // Adding 16 to a colour asks for blinking: 13 + 16 is 29. The console is given plain 13 in the
  // lit half and 0, letter and background both black, in the dark one.
  screen.attr = ColourAttribute(screen.attr, kLightMagenta + 16);
  Put("W");
  Show();
  // Two seconds of waiting: lit, dark, lit, dark, lit; never bit 7, which is a bright
  // background on the console.
  EXPECT_EQ(BlinkSeen(fake, *facts.device), (std::vector<WORD>{13, 0, 13, 0, 13}));
}

TEST_F(ConsoleDeviceTest, BlinkingCellsAreLeftLitWhenTheConsoleIsGivenBackInTheDarkHalf) {
  screen.attr = ColourAttribute(screen.attr, kLightMagenta + 16);
  Put("W");
  Show();
  uint8_t bytes[16];
  // Stops after the first wait that leaves the cell dark. The limit of eight keeps a blink that
  // does not turn from looping for ever, and the ASSERT below then reports it.
  for (int wait = 0; wait < 8 && fake.cells[0][0].Attributes != 0; ++wait)
    facts.device->ReadInput(bytes, 16, 250);
  ASSERT_EQ(fake.cells[0][0].Attributes, 0) << "the dark half";
  facts.device->Release();
  EXPECT_EQ(fake.cells[0][0].Attributes, kLightMagenta);
  EXPECT_EQ(fake.cells[0][0].Char.UnicodeChar, L'W');
}

TEST_F(ConsoleDeviceTest, BlinkingCellsStayLitWhereWindowsShowsNoAnimations) {
  fake.animation = false;
  screen.attr = ColourAttribute(screen.attr, kLightMagenta + 16);
  Put("W");
  Show();
  EXPECT_EQ(BlinkSeen(fake, *facts.device), (std::vector<WORD>{13}));
}

TEST_F(ConsoleDeviceTest, KeysAndAResizeComeFromTheConsolesEvents) {
  Show();
  fake.keys.push_back(KeyDown('A', L'a'));
  fake.keys.push_back(KeyDown(VK_UP, 0));
  uint8_t bytes[64];
  int n = facts.device->ReadInput(bytes, 64, -1);
  // One call returns both keys: the letter as one byte and the arrow as the three bytes ESC [ A,
  // so n is 4.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), "a\x1b[A");
  // The user drags the window larger.
  INPUT_RECORD resized{};
  resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
  fake.keys.push_back(resized);
  // The queued event has no size filled in: ResizeSignalled reads the window itself, and the
  // inclusive corners, 0 to 99 and 0 to 29, give 100 by 30.
  fake.window = SMALL_RECT{0, 0, 99, 29};
  EXPECT_EQ(facts.device->ReadInput(bytes, 64, -1), kInterrupted);
  int columns = 0;
  int rows = 0;
  ASSERT_TRUE(facts.device->ResizeSignalled(columns, rows));
  EXPECT_EQ(columns, 100);
  EXPECT_EQ(rows, 30);
  EXPECT_FALSE(facts.device->ResizeSignalled(columns, rows));
  // After a resize the device repaints all of the screen.
  size_t before = fake.writes.size();
  Show();
  ASSERT_EQ(fake.writes.size(), before + 1);
  EXPECT_EQ(fake.writes.back().Top, 0);
  // The model was not resized here and still has 25 rows, so the repaint ends at row 24 though the
  // window has 30.
  EXPECT_EQ(fake.writes.back().Bottom, 24);
}

TEST_F(ConsoleDeviceTest, AConsoleMadeSmallerShowsThePartAroundTheCursor) {
  Show();
  for (int r = 1; r <= 22; ++r) Put("row\r\n");
  Put(std::string(69, 'x').c_str());  // the cursor in row 23, column 70
  // Another program sets the console's buffer and window to 60 by 20.
  INPUT_RECORD resized{};
  resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
  fake.keys.push_back(resized);
  fake.window = SMALL_RECT{0, 0, 59, 19};
  uint8_t bytes[16];
  EXPECT_EQ(facts.device->ReadInput(bytes, 16, -1), kInterrupted);
  int columns = 0;
  int rows = 0;
  ASSERT_TRUE(facts.device->ResizeSignalled(columns, rows));
  size_t before = fake.writes.size();
  Show();
  ASSERT_GT(fake.writes.size(), before);
  for (size_t i = before; i < fake.writes.size(); ++i) {
    EXPECT_GE(fake.writes[i].Left, 0);
    EXPECT_LE(fake.writes[i].Right, 59);
    EXPECT_LE(fake.writes[i].Bottom, 19);
  }
  // Rows 4 to 23 and columns 11 to 70 of the screen: the cursor in the window's last cell.
  EXPECT_EQ(fake.cells[0][0].Char.UnicodeChar, L' ');
  // Window column 58 is the screen's column 11 + 58 = 69, the last of the 69 letters; the next,
  // 70, is the blank under the cursor.
  EXPECT_EQ(fake.cells[19][58].Char.UnicodeChar, L'x');
  EXPECT_EQ(fake.cells[19][59].Char.UnicodeChar, L' ');
  EXPECT_EQ(fake.cursor.X, 59);
  EXPECT_EQ(fake.cursor.Y, 19);
  // The cursor moves on to the next row: the window follows it, drawn anew whole.
  Put("\r\n");
  before = fake.writes.size();
  Show();
  ASSERT_EQ(fake.writes.size(), before + 1);
  EXPECT_EQ(fake.writes.back().Top, 0);
  EXPECT_EQ(fake.writes.back().Bottom, 19);
  EXPECT_EQ(fake.cells[18][57].Char.UnicodeChar, L'x') << "row 23 one row up, from column 1";
  EXPECT_EQ(fake.cursor.X, 0);
  EXPECT_EQ(fake.cursor.Y, 19);
}

TEST_F(ConsoleDeviceTest, CtrlBreakWakesTheWaitAndIsSeenOnce) {
  Show();
  EXPECT_TRUE(TakeControlEvent(CTRL_BREAK_EVENT));
  uint8_t bytes[16];
  // No key is queued and the wait has no limit, so it is the wake event set by the break that ends
  // it this way; without that the result would be kEndOfInput.
  EXPECT_EQ(facts.device->ReadInput(bytes, 16, -1), kInterrupted);
  EXPECT_TRUE(facts.device->BreakSignalled());
  EXPECT_FALSE(facts.device->BreakSignalled());
}

TEST_F(ConsoleDeviceTest, CtrlBackslashIsTheBreakKey) {
  INPUT_RECORD key = KeyDown(VK_OEM_5, 0x1C);
  key.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  fake.keys.push_back(KeyDown('1', L'1'));
  fake.keys.push_back(key);
  uint8_t bytes[256];
  // Both records come in one read, and the break takes the whole batch: the 1 typed before it is
  // not returned.
  EXPECT_EQ(facts.device->ReadInput(bytes, 256, -1), kInterrupted);
  EXPECT_TRUE(facts.device->BreakSignalled());
}

TEST_F(ConsoleDeviceTest, ClosingTheWindowGivesTheConsoleBackAndEnds) {
  Show();
  for (DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    // Each check runs in a process of its own, so the loop goes on after the exit. The anchor in
    // the pattern matters: without it "not given back" would match too.
    EXPECT_EXIT(TakeControlEvent(event), ::testing::ExitedWithCode(static_cast<int>(0xC000013A)),
                "^given back");
  }
}

}  // namespace
}  // namespace console
