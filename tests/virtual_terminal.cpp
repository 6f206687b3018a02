/*
 * Feeds program output to libvterm and reads the resulting screen back in PC terms. Bytes go in
 * through Feed and change libvterm's own state; the row, colour and blink queries then read its
 * cells through CellOf, while the cursor and pen come from its state layer. Nothing is cached here
 * but the size, so an answer holds only until the next Feed or Resize.
 */
#include "virtual_terminal.h"

#include <vterm.h>

namespace testing_support {
namespace {

// The terminal's colour numbers back onto the PC's.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives -1 for the default colour and -2 for one that is not a palette index. The bright half
// repeats the table 8 higher: index 11 gives 8 + kPcColour[3] = 14.
int PcColour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
  int index = colour.indexed.idx;
  return index < 8 ? kPcColour[index] : 8 + kPcColour[index - 8];
}

// Code points from 0x800 on take three bytes; 0x41E takes two, 0xD0 0x9E.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Callers count from 1, libvterm from 0.
VTermScreenCell CellOf(VTermScreen* screen, int column, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // A hard reset, which libvterm needs before the screen is used.
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
  // Frees the screen too, which belongs to `vt_`.
  vterm_free(vt_);
}

void VirtualTerminal::Feed(const std::string& bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VirtualTerminal::Resize(int rows, int columns) {
  vterm_set_size(vt_, rows, columns);
  // Row stops at `columns_`, so the size must follow libvterm's.
  rows_ = rows;
  columns_ = columns;
}

std::string VirtualTerminal::Row(int row) const {
  std::string text;
  for (int c = 1; c <= columns_; ++c) {
    VTermScreenCell cell = CellOf(screen_, c, row);
    // A cell never written holds 0; as a blank it keeps later characters in their columns.
    AppendUtf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int VirtualTerminal::Foreground(int column, int row) const {
  return PcColour(CellOf(screen_, column, row).fg, true);
}

int VirtualTerminal::Background(int column, int row) const {
  return PcColour(CellOf(screen_, column, row).bg, false);
}

bool VirtualTerminal::Blink(int column, int row) const {
  return CellOf(screen_, column, row).attrs.blink != 0;
}

int VirtualTerminal::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VirtualTerminal::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

bool VirtualTerminal::PenIsDefault() const {
  VTermValue fg, bg, blink;
  VTermState* state = vterm_obtain_state(vt_);
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) &&
         blink.boolean == 0;
}

}  // namespace testing_support
