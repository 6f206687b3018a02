#include "console/platform/windows/control.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "console/platform/device.h"

namespace console {
namespace {

TEST(ActionForControlEvent, BreakAndTheEndOfTheConsole) {
  EXPECT_EQ(ActionForControlEvent(CTRL_BREAK_EVENT), ControlAction::Break);
  EXPECT_EQ(ActionForControlEvent(CTRL_C_EVENT), ControlAction::Break);
  EXPECT_EQ(ActionForControlEvent(CTRL_CLOSE_EVENT), ControlAction::HangUp);
  EXPECT_EQ(ActionForControlEvent(CTRL_LOGOFF_EVENT), ControlAction::HangUp);
  EXPECT_EQ(ActionForControlEvent(CTRL_SHUTDOWN_EVENT), ControlAction::HangUp);
  EXPECT_EQ(ActionForControlEvent(99), ControlAction::Ignore);
}

// A thread's start that brings Ctrl-Break; a function of its own, since a lambda cannot take
// the calling convention that 32-bit Windows gives a thread's start.
DWORD WINAPI BreakAsTheSystemBringsIt(void*) {
  TakeControlEvent(CTRL_BREAK_EVENT);
  return 0;
}

// Ctrl-Break, as the system brings it on a thread of its own: it wakes the wait for keys,
// and the break is seen once.
TEST(TakeControlEvent, TheBreakWakesTheWaitForKeysFromAPipe) {
  // Keys from a pipe that stays open and brings nothing.
  HANDLE keys = nullptr;
  HANDLE typist = nullptr;
  ASSERT_TRUE(CreatePipe(&keys, &typist, nullptr, 0));
  SetStdHandle(STD_INPUT_HANDLE, keys);
  TerminalFacts facts = OpenTerminal();
  Device& device = *facts.device;
  EXPECT_FALSE(device.BreakSignalled());
  HANDLE thread = CreateThread(nullptr, 0, BreakAsTheSystemBringsIt, nullptr, 0, nullptr);
  uint8_t bytes[16];
  int n = kTimedOut;
  // A wait for keys ends early, or none was needed since the break came before it.
  ULONGLONG start = GetTickCount64();
  while (n == kTimedOut && GetTickCount64() - start < 10000) n = device.ReadInput(bytes, 16, 100);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(n, kInterrupted);
  EXPECT_TRUE(device.BreakSignalled());
  EXPECT_FALSE(device.BreakSignalled());
  device.Release();
  CloseHandle(typist);
}

}  // namespace
}  // namespace console
