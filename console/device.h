// The console's one contact with the operating system: a terminal, or a pipe.
//
// The POSIX implementation lives in terminal_posix.cpp; unit tests put a
// fake in its place, so everything above it runs without a terminal.
#pragma once

#include <cstdint>

namespace console {

// How the screen reaches the user.
enum class OutputStyle {
  Drawn,  // a terminal: cells, colours and cursor by escape sequences
  Plain,  // a pipe or a file: the characters and a LF for each line end
};

// What ReadInput found.
inline constexpr int kTimedOut = 0;  // nothing within the time, or woken by a signal
inline constexpr int kEndOfInput = -1;

struct Device {
  virtual ~Device() = default;
  // Waits at most `timeoutMs` (forever when negative) for key bytes; returns their number,
  // kTimedOut, or kEndOfInput once the input has ended.
  virtual int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) = 0;
  // Puts the bytes on the screen at once, in one write where the system allows.
  virtual void WriteOutput(const uint8_t* bytes, int count) = 0;
  // Drops the keys typed ahead and not yet read.
  virtual void DiscardInput() = 0;
  // True once per keyboard break (the interrupt signal) since the last call.
  virtual bool TakeBreak() = 0;
  // True once per change of the terminal's size since the last call, with the new size.
  virtual bool TakeResize(int& columns, int& rows) = 0;
  // Gives the terminal back as it was found: colours, autowrap and modes. Safe to call twice.
  virtual void Release() = 0;
};

}  // namespace console
