// Draws the screen a learner sees at the end of the worked saving pass (5 7, -5 -7, saved to
// report.txt) as an SVG picture: the program runs in a pseudo-terminal, a terminal emulator
// reads what it shows, and every one of its 80 by 25 cells becomes part of the picture, in
// its colours, the blinking warning shown lit, with the cursor where it stands. The text stays
// text (UTF-8), so that a reader can copy it from the picture.
//
//   screen_picture PICTURE            writes the picture to PICTURE
//   screen_picture --check PICTURE    compares the picture with PICTURE byte for byte
//
// The picture holds nothing but the cells: no date, no path, whole numbers only, one font
// list, so that every run on every machine makes the same bytes. Exits 0 when it wrote the
// picture or found it the same, 1 when the program did not come to its closing prompt or the
// picture differs, 2 on a wrong command line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files.h"
#include "pass_driver.h"
#include "pty_harness.h"

using testing_support::PtyRun;
using testing_support::RunOptions;
using testing_support::ScratchFolder;
using testing_support::VirtualTerminal;

namespace {

constexpr double kPatience = 20;  // seconds for each prompt, under an emulator and load too

// The size of one cell in the picture's own units.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kBaseline = 15;  // from the cell's top
constexpr int kFontSize = 16;

// The PC's sixteen colours, as the screen's colour numbers name them.
constexpr const char* kPcColours[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

// One cell as the emulator shows it: its character (UTF-8) and its colours.
struct Cell {
  std::string character;
  int foreground;
  int background;
};

// The screen at the closing prompt, every cell of it, and the cursor (from 1).
struct Screen {
  std::vector<std::vector<Cell>> rows;
  int cursorRow = 0;
  int cursorColumn = 0;
};

// The characters of a row as the emulator gives it, one UTF-8 character a cell, padded with
// blanks to the screen's width.
std::vector<std::string> RowCharacters(const std::string& row, int columns) {
  std::vector<std::string> characters;
  for (size_t at = 0; at < row.size();) {
    auto lead = static_cast<uint8_t>(row[at]);
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    characters.push_back(row.substr(at, length));
    at += length;
  }
  characters.resize(static_cast<size_t>(columns), " ");
  return characters;
}

// A colour the picture can show: the terminal's own default is the program's start colours,
// light grey on black.
int PictureColour(int colour, int byDefault) {
  return colour < 0 ? byDefault : colour;
}

Screen ReadScreen(const VirtualTerminal& t) {
  Screen screen;
  for (int row = 1; row <= t.rows(); ++row) {
    std::vector<std::string> characters = RowCharacters(t.Row(row), t.columns());
    std::vector<Cell>& cells = screen.rows.emplace_back();
    for (int column = 1; column <= t.columns(); ++column)
      cells.push_back({characters[static_cast<size_t>(column - 1)],
                       PictureColour(t.Foreground(column, row), kLightGrey),
                       PictureColour(t.Background(column, row), kBlack)});
  }
  screen.cursorRow = t.CursorRow();
  screen.cursorColumn = t.CursorColumn();
  return screen;
}

// Runs the worked saving pass to its closing prompt and takes the screen there; false when a
// prompt did not come, with the prompt named on standard error.
bool TakeClosingScreen(Screen& screen) {
  ScratchFolder folder;
  RunOptions options;
  options.directory = folder.path();
  PtyRun run(DOPKOD_PROGRAM, options);
  std::string missed =
      testing_support::DrivePass(run, "5 7", "-5 -7", "1", "report.txt", kPatience);
  // Blocked for its last key, the program has written all it shows; what the terminal still
  // holds unread is read before the cells are taken.
  if (missed.empty() && !(run.EndedOrWaitingForKeys(kPatience) && run.status() < 0 &&
                          run.WaitFor([&](const VirtualTerminal&) { return run.Unread() == 0; })))
    missed = "the wait for the closing key";
  if (!missed.empty()) {
    std::fprintf(stderr, "screen_picture: the program never showed \"%s\"\n", missed.c_str());
    return false;
  }
  screen = ReadScreen(run.terminal());
  run.Type("\x1b");
  run.WaitForExit(kPatience);
  return true;
}

void AppendEscaped(std::string& out, const std::string& character) {
  if (character == "&") {
    out += "&amp;";
  } else if (character == "<") {
    out += "&lt;";
  } else if (character == ">") {
    out += "&gt;";
  } else {
    out += character;
  }
}

std::string Number(int value) {
  return std::to_string(value);
}

// The backgrounds other than black: one rectangle for each run of cells of one colour.
void AppendBackgrounds(std::string& out, const Screen& screen) {
  for (size_t row = 0; row < screen.rows.size(); ++row) {
    const std::vector<Cell>& cells = screen.rows[row];
    for (size_t start = 0; start < cells.size();) {
      size_t end = start + 1;
      while (end < cells.size() && cells[end].background == cells[start].background) ++end;
      if (cells[start].background != kBlack)
        out += "<rect x=\"" + Number(static_cast<int>(start) * kCellWidth) + "\" y=\"" +
               Number(static_cast<int>(row) * kCellHeight) + "\" width=\"" +
               Number(static_cast<int>(end - start) * kCellWidth) + "\" height=\"" +
               Number(kCellHeight) + "\" fill=\"" + kPcColours[cells[start].background] + "\"/>\n";
      start = end;
    }
  }
}

// The characters: one text for each run of cells that show in one colour, from a character
// to the last character before a change of colour, the blanks between them kept. Each run is
// stretched to its cells, so that the columns line up whatever monospaced font draws them.
void AppendTexts(std::string& out, const Screen& screen) {
  for (size_t row = 0; row < screen.rows.size(); ++row) {
    const std::vector<Cell>& cells = screen.rows[row];
    for (size_t start = 0; start < cells.size();) {
      if (cells[start].character == " ") {
        ++start;
        continue;
      }
      size_t last = start;
      for (size_t at = start + 1; at < cells.size(); ++at) {
        if (cells[at].character == " ") continue;
        if (cells[at].foreground != cells[start].foreground) break;
        last = at;
      }
      // Each text keeps its blanks itself: browsers do not take the keeping from a group.
      out += "<text xml:space=\"preserve\" x=\"" + Number(static_cast<int>(start) * kCellWidth) +
             "\" y=\"" + Number(static_cast<int>(row) * kCellHeight + kBaseline) + "\" fill=\"" +
             kPcColours[cells[start].foreground] + "\" textLength=\"" +
             Number(static_cast<int>(last - start + 1) * kCellWidth) +
             "\" lengthAdjust=\"spacingAndGlyphs\">";
      for (size_t at = start; at <= last; ++at) AppendEscaped(out, cells[at].character);
      out += "</text>\n";
      start = last + 1;
    }
  }
}

// The cursor as the PC shows it: a bar at the foot of its cell, in the cell's colour.
void AppendCursor(std::string& out, const Screen& screen) {
  const Cell& cell = screen.rows[static_cast<size_t>(screen.cursorRow - 1)]
                                [static_cast<size_t>(screen.cursorColumn - 1)];
  out += "<rect x=\"" + Number((screen.cursorColumn - 1) * kCellWidth) + "\" y=\"" +
         Number(screen.cursorRow * kCellHeight - 3) + "\" width=\"" + Number(kCellWidth) +
         "\" height=\"2\" fill=\"" + kPcColours[cell.foreground] + "\"/>\n";
}

std::string Picture(const Screen& screen) {
  int width = static_cast<int>(screen.rows[0].size()) * kCellWidth;
  int height = static_cast<int>(screen.rows.size()) * kCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) +
                    "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " +
                    Number(height) + "\">\n";
  out +=
      "<title>dopkod at the end of a pass that saved its report: 5 7 and -5 -7 as 32 binary "
      "digits, their sums in binary and in decimal</title>\n";
  out += "<rect width=\"" + Number(width) + "\" height=\"" + Number(height) + "\" fill=\"" +
         kPcColours[kBlack] + "\"/>\n";
  AppendBackgrounds(out, screen);
  out +=
      "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
      "font-size=\"" +
      Number(kFontSize) + "\">\n";
  AppendTexts(out, screen);
  out += "</g>\n";
  AppendCursor(out, screen);
  out += "</svg>\n";
  return out;
}

// The first line where two pictures differ, from 1; 0 when they are the same.
int FirstDifferentLine(const std::string& a, const std::string& b) {
  std::vector<std::string> left = testing_support::SplitLines(a);
  std::vector<std::string> right = testing_support::SplitLines(b);
  for (size_t i = 0; i < left.size() || i < right.size(); ++i)
    if (i >= left.size() || i >= right.size() || left[i] != right[i])
      return static_cast<int>(i + 1);
  return a == b ? 0 : static_cast<int>(left.size());
}

int Usage() {
  std::fprintf(stderr, "usage: screen_picture [--check] PICTURE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 + (check ? 1 : 0) || argv[argc - 1][0] == '-') return Usage();
  const char* path = argv[argc - 1];
  Screen screen;
  if (!TakeClosingScreen(screen)) return 1;
  std::string picture = Picture(screen);
  if (check) {
    int line = FirstDifferentLine(picture, testing_support::ReadWholeFile(path));
    if (line == 0) return 0;
    std::fprintf(stderr,
                 "screen_picture: %s is not the program's screen (from line %d on); "
                 "tools/draw-picture draws it again\n",
                 path, line);
    return 1;
  }
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr || std::fwrite(picture.data(), 1, picture.size(), out) != picture.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "screen_picture: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
