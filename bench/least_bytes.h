// The yardstick of the byte benchmarks: the fewest bytes that show a screen.
#pragma once

#include <cstddef>
#include <string>

#include "virtual_terminal.h"

namespace bench {

// The fewest bytes that show this screen: its text in the terminal's encoding, a line end per
// row, the shortest SGR wherever the colour of a shown character changes, and one clear.
inline size_t LeastBytes(const testing_support::VirtualTerminal& t) {
  int lastRow = 0;
  for (int r = 1; r <= t.rows(); ++r)
    if (!t.Row(r).empty()) lastRow = r;
  size_t bytes = 4;  // ESC [ 2 J
  int pen = -1;
  for (int r = 1; r <= lastRow; ++r) {
    std::string row = t.Row(r);
    bytes += row.size() + 2;
    int column = 0;
    for (size_t i = 0; i < row.size(); ++i) {
      if ((static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) continue;  // inside a character
      ++column;
      if (row[i] == ' ') continue;  // a blank shows no colour of its own
      int colour = t.Foreground(column, r) + (t.Blink(column, r) ? 100 : 0);
      if (colour == pen) continue;
      bytes += t.Blink(column, r) ? 7 : 5;  // ESC [ 9 2 m, or with "5;" for blink
      pen = colour;
    }
  }
  return bytes;
}

}  // namespace bench
