// A terminal of the tests' own: keys from a string, the screen's bytes into another.
#pragma once

#include <string>

#include "console/console.h"

namespace testing_support {

struct FakeDevice final : console::Device {
  std::string input;  // the bytes "typed", handed out `chunk` at a time
  size_t inputPosition = 0;
  size_t chunk = 4096;
  bool endAfterInput = true;     // false: once the input is used up, reads time out
  bool enterAfterInput = false;  // once the input is used up, Enter for ever
  std::string output;
  bool breakPending = false;
  bool resizePending = false;
  int columns = 80;  // the terminal's size after a resize
  int rows = 25;
  int discards = 0;
  int releases = 0;

  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override;
  void WriteOutput(const uint8_t* bytes, int count) override;
  void DiscardInput() override;
  bool TakeBreak() override;
  bool TakeResize(int& columns, int& rows) override;
  void Release() override { ++releases; }
};

// Starts the console on `device`, 80 by 25, in the UTF-8 encoding.
void StartConsole(FakeDevice& device, console::OutputStyle style = console::OutputStyle::Plain);

// The text of screen row `row` (1-based) as UTF-8, trailing blanks removed.
std::string ScreenRow(int row);

// The bytes of a code page 866 text, from a UTF-8 string of the tests.
std::string Cp866(const std::string& utf8);

}  // namespace testing_support
