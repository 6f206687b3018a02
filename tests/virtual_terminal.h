// A real terminal emulator (libvterm) that the tests feed with the program's output and
// then read cell by cell: characters, PC colours, blink and the cursor.
#pragma once

#include <string>

struct VTerm;
struct VTermScreen;

namespace testing_support {

class VirtualTerminal {
 public:
  explicit VirtualTerminal(int rows = 25, int columns = 80);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(const std::string& bytes);
  // A new size; the cells that fit stay.
  void Resize(int rows, int columns);
  // Row `row` (from 1) as UTF-8, trailing blanks removed.
  std::string Row(int row) const;
  // The PC colour (0-15 foreground, 0-7 background) of a cell; -1 for the terminal's default.
  int Foreground(int column, int row) const;
  int Background(int column, int row) const;
  bool Blink(int column, int row) const;
  int CursorColumn() const;  // from 1
  int CursorRow() const;
  // True when the current pen is the terminal's default (colours given back).
  bool PenIsDefault() const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
};

}  // namespace testing_support
