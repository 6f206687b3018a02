// A small terminal of the tests' own that wraps the moment a character lands in its last
// column, as the terminals whose database entry has automatic margins without the deferred
// wrap do: the cursor goes on to the next row at once, and on the last row the screen
// scrolls. The emulator the other tests read through defers that wrap, so it cannot show
// what such a terminal makes of the same bytes.
//
// It takes the control sequences the renderer may send such a terminal (CUP, CUF, CUB, CUU,
// CUD, ED, EL, ICH, IRM, DECAWM, SGR colours and blink) and notes every other sequence, so that a
// test sees when the renderer says something this model does not follow. Its erases paint the pen's
// background, as the emulator's do, so that the wrap is the one difference between them.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class WrappingTerminal {
 public:
  WrappingTerminal(int rows, int columns);

  void Feed(const std::string& bytes);
  // Row `row` (from 1) as UTF-8, trailing blanks removed.
  std::string Row(int row) const;
  // The PC colour (0-15 foreground, 0-7 background) of a cell; -1 for the terminal's default.
  int Foreground(int column, int row) const;
  int Background(int column, int row) const;
  bool Blink(int column, int row) const;
  int CursorColumn() const { return column_; }  // from 1
  int CursorRow() const { return row_; }
  // How many times writing the last cell of the last row has scrolled the screen.
  int scrollsByWrap() const { return scrollsByWrap_; }
  // The control sequences it took no meaning from, each as it came.
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  struct Cell {
    std::string ch = " ";
    int fg = -1;
    int bg = -1;
    bool blink = false;
  };
  void Print(const std::string& ch);
  void LineFeed();
  void Sequence(const std::string& parameters, char final);
  void SelectGraphicRendition(const std::string& parameters);
  void Erase(int fromColumn, int fromRow, int toColumn, int toRow);
  Cell& At(int column, int row) {
    return cells_[static_cast<size_t>((row - 1) * columns_ + column - 1)];
  }
  const Cell& At(int column, int row) const {
    return cells_[static_cast<size_t>((row - 1) * columns_ + column - 1)];
  }

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  int column_ = 1;
  int row_ = 1;
  int fg_ = -1;
  int bg_ = -1;
  bool blink_ = false;
  bool autowrap_ = true;
  bool insert_ = false;
  int scrollsByWrap_ = 0;
  std::vector<std::string> unknown_;
  std::string pending_;  // an escape sequence or a character not yet complete
};

}  // namespace testing_support
