// The drawn part on a device of the tests' own, read through a terminal emulator.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/streams.h"
#include "console/textfile.h"
#include "fake_device.h"
#include "virtual_terminal.h"

namespace console {
namespace {

using testing_support::FakeDevice;
using testing_support::StartConsole;

// A resize that comes between two output operations, with no wait for a key between them: the
// next of them draws for the terminal's new size.
TEST(DrawnPart, FollowsAResizeAtTheNextOutputOperation) {
  FakeDevice device;
  StartConsole(device, OutputStyle::Drawn);
  std::string text;
  for (int r = 1; r <= 24; ++r) text += "row " + std::to_string(r) + std::string(50, '.') + "\r\n";
  text += std::string(59, '-');
  WriteText(ConsoleOutput,
            {reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())});
  testing_support::VirtualTerminal terminal(25, 80);
  terminal.Feed(testing_support::Shown(device));
  device.resizePending = true;
  device.columns = 40;
  device.rows = 10;
  terminal.Resize(10, 40);
  size_t before = device.output.size();
  WriteText(ConsoleOutput, "!"_cp866);
  terminal.Feed(testing_support::Shown(device).substr(before));
  // The cursor stands in row 25, column 61: the terminal shows rows 16 to 25, columns 22 to 61.
  for (int r = 1; r <= 10; ++r) {
    std::string row = testing_support::ScreenRow(15 + r).substr(21, 40);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(terminal.Row(r), row) << r;
  }
  EXPECT_EQ(terminal.CursorRow(), 10);
  EXPECT_EQ(terminal.CursorColumn(), 40);
  CloseConsole();
}

}  // namespace
}  // namespace console
