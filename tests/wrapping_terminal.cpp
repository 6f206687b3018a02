/*
 * Replays a byte stream onto a grid of cells, so that a test can ask afterwards what the screen
 * would show. Feed sorts the bytes: a whole character goes to Print, a complete control sequence
 * to Sequence, and one with no meaning here into a list the test can read. What is still
 * incomplete stays pending between calls, so the stream may be cut anywhere. Printing, erasing and
 * scrolling share one cursor and one pen, both counted or kept across calls, with rows and columns
 * starting at 1.
 */
#include "wrapping_terminal.h"

#include <algorithm>
#include <cstdlib>

namespace testing_support {
namespace {

// The terminal's colour numbers back onto the PC's.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The decimal parameters of a sequence; an empty one is 0.
std::vector<int> Parameters(const std::string& text) {
  // Holds at least one value even for empty text, which lets Sequence read p[0] unchecked. "5;;3"
  // gives 5, 0, 3.
  std::vector<int> values;
  size_t start = 0;
  for (;;) {
    size_t end = std::min(text.find(';', start), text.size());
    values.push_back(std::atoi(text.substr(start, end - start).c_str()));
    if (end == text.size()) return values;
    start = end + 1;
  }
}

// The number of bytes of the UTF-8 character that begins with `lead`.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

WrappingTerminal::WrappingTerminal(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)) {}

void WrappingTerminal::Feed(const std::string& bytes) {
  for (char byte : bytes) {
    auto b = static_cast<unsigned char>(byte);
    if (!pending_.empty() && pending_[0] == '\x1b') {
      pending_ += byte;
      // The byte was just appended, so pending_[1] exists.
      bool csi = pending_[1] == '[';
      // '[' is itself in the range of final bytes; the size test keeps it from ending the sequence
      // it opens.
      if (csi && pending_.size() > 2 && b >= 0x40 && b <= 0x7E) {
        // Drops ESC, '[' and the final byte: of the six bytes of ESC[5;3H, "5;3" is left.
        Sequence(pending_.substr(2, pending_.size() - 3), byte);
        pending_.clear();
      } else if (!csi && b >= 0x30 && b <= 0x7E) {
        // Bytes below 0x30 keep the sequence open, so ESC ( B is noted as one entry of three
        // bytes.
        unknown_.push_back(pending_);
        pending_.clear();
      }
      continue;
    }
    if (!pending_.empty()) {
      pending_ += byte;
      if (pending_.size() == Utf8Length(static_cast<unsigned char>(pending_[0]))) {
        Print(pending_);
        pending_.clear();
      }
      continue;
    }
    if (b == 0x1b || b >= 0xC0) {
      pending_ = std::string(1, byte);
    } else if (b == '\r') {
      column_ = 1;
    } else if (b == '\n') {
      LineFeed();
    } else if (b == '\b') {
      column_ = std::max(1, column_ - 1);
    } else if (b >= 0x20) {
      Print(std::string(1, byte));
    }
  }
}

void WrappingTerminal::Print(const std::string& ch) {
  if (insert_) {
    // Runs from the right so that each cell is copied before it is overwritten; the row's last
    // cell is lost.
    for (int c = columns_; c > column_; --c) At(c, row_) = At(c - 1, row_);
  }
  At(column_, row_) = Cell{ch, fg_, bg_, blink_};
  if (column_ < columns_) {
    ++column_;
  } else if (autowrap_) {
    // The wrap of these terminals: at once, not when the next character comes.
    column_ = 1;
    // Must come before LineFeed, which scrolls only when the cursor is already on the last row.
    if (row_ == rows_) ++scrollsByWrap_;
    LineFeed();
  }
}

void WrappingTerminal::LineFeed() {
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // Cells lie row after row, so dropping the first columns_ of them moves every row up, and the
  // resize adds a blank bottom row.
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(static_cast<size_t>(rows_ * columns_), Cell{" ", -1, bg_});
}

// Both ends are included, and rows between the first and the last are cleared whole.
void WrappingTerminal::Erase(int fromColumn, int fromRow, int toColumn, int toRow) {
  for (int r = fromRow; r <= toRow; ++r)
    for (int c = r == fromRow ? fromColumn : 1; c <= (r == toRow ? toColumn : columns_); ++c)
      At(c, r) = Cell{" ", -1, bg_};
}

void WrappingTerminal::Sequence(const std::string& parameters, char final) {
  std::vector<int> p = Parameters(parameters);
  // A missing or zero count means 1.
  int count = std::max(1, p[0]);
  // Modes are matched on the raw text, since Parameters turns "?7" into 0.
  if (parameters == "?7" && (final == 'h' || final == 'l')) {
    autowrap_ = final == 'h';
  } else if (parameters == "4" && (final == 'h' || final == 'l')) {
    insert_ = final == 'h';
  } else if (final == 'H') {
    row_ = std::clamp(count, 1, rows_);
    column_ = std::clamp(p.size() > 1 ? std::max(1, p[1]) : 1, 1, columns_);
  } else if (final == 'A') {
    row_ = std::max(1, row_ - count);
  } else if (final == 'B') {
    row_ = std::min(rows_, row_ + count);
  } else if (final == 'C') {
    column_ = std::min(columns_, column_ + count);
  } else if (final == 'D') {
    column_ = std::max(1, column_ - count);
  } else if (final == '@') {
    // With 10 columns, the cursor at 3 and a count of 2, cells 10 to 5 take 8 to 3, then 3 and 4
    // are blanked.
    for (int c = columns_; c >= column_ + count; --c) At(c, row_) = At(c - count, row_);
    Erase(column_, row_, std::min(columns_, column_ + count - 1), row_);
  } else if (final == 'J' && (p[0] == 0 || p[0] == 2)) {
    if (p[0] == 0) Erase(column_, row_, columns_, rows_);
    if (p[0] == 2) Erase(1, 1, columns_, rows_);
  } else if (final == 'K' && p[0] == 0) {
    Erase(column_, row_, columns_, row_);
  } else if (final == 'm') {
    SelectGraphicRendition(parameters);
  } else {
    unknown_.push_back("\x1b[" + parameters + final);
  }
}

void WrappingTerminal::SelectGraphicRendition(const std::string& parameters) {
  // Codes apply in order, so "0;31" resets the pen and then sets colour 4.
  for (int code : Parameters(parameters)) {
    if (code == 0) {
      fg_ = bg_ = -1;
      blink_ = false;
    } else if (code == 5 || code == 25) {
      blink_ = code == 5;
    } else if (code >= 30 && code <= 37) {
      fg_ = kPcColour[code - 30];
    } else if (code >= 90 && code <= 97) {
      fg_ = 8 + kPcColour[code - 90];
    } else if (code >= 40 && code <= 47) {
      bg_ = kPcColour[code - 40];
    } else if (code == 39) {
      fg_ = -1;
    } else if (code == 49) {
      bg_ = -1;
    } else if (code != 10) {
      unknown_.push_back("\x1b[" + parameters + "m");
    }
  }
}

// Colour does not count: trailing spaces with a painted background are trimmed too.
std::string WrappingTerminal::Row(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) text += At(c, row).ch;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int WrappingTerminal::Foreground(int column, int row) const {
  return At(column, row).fg;
}

int WrappingTerminal::Background(int column, int row) const {
  return At(column, row).bg;
}

bool WrappingTerminal::Blink(int column, int row) const {
  return At(column, row).blink;
}

}  // namespace testing_support
