// A terminal and a file system of the tests' own: keys from a string, the screen's bytes
// into another, files in memory that can fail on request.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/output.h"
#include "console/platform/filesystem.h"
#include "console/runtime.h"
#include "console/streams.h"
#include "console/textfile.h"
#include "text_codes.h"

namespace testing_support {

struct FakeDevice final : console::Device {
  std::string input;  // the bytes "typed", handed out `chunk` at a time
  size_t inputPosition = 0;
  size_t chunk = 4096;
  bool enterAfterInput = false;  // once the input is used up, Enter for ever
  std::string held;              // the bytes held for the next write
  size_t mostHeld = 0;  // the most bytes held at once: a real device has room for one frame
  std::string output;
  std::vector<std::string> writes;  // the output, write by write
  // The device's calls in order: R a read, W a write, S the screen shown in the Cells style.
  std::string calls;
  bool breakWhileWriting = false;  // the break comes during every write
  bool plain = true;  // the style the console was started in: how a fresh line is written
  bool breakPending = false;
  bool resizePending = false;
  int columns = 80;  // the terminal's size after a resize
  int rows = 25;
  bool freshLineOwed = false;
  bool screenOnStandardOutput = false;  // the screen goes out on the process's standard output

  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override;
  void HoldBytes(const uint8_t* bytes, int count) override;
  void WriteHeldBytes() override;
  void ShowCells(const console::ScreenModel&) override { calls += 'S'; }
  void DiscardInput() override { inputPosition = input.size(); }
  bool BreakSignalled() override;
  bool ResizeSignalled(int& columns, int& rows) override;
  void NoteCursorAtLineStart(bool atLineStart) override { freshLineOwed = !atLineStart; }
  void Release() override;
};

// Files in memory, by path; the `failAt`-th operation (counted from 1 over every operation)
// fails with `failWith`, answered as a platform's file system answers. Standard output is of
// `standardOutputKind` (a pipe's, by default).
struct MemoryFileSystem final : console::FileSystem {
  std::map<std::string, std::string> files;
  std::map<console::FileHandle, std::string> open;  // handle -> path
  std::string standardOutput;
  console::FileKind standardOutputKind = console::FileKind::Disk;
  std::string* calls = nullptr;  // where each operation is noted as F, when given
  int operations = 0;
  int failAt = 0;
  console::FileError failWith = 0;
  console::FileHandle nextHandle = 10;

  console::FileError Create(const char* path, console::FileHandle& handle) override;
  console::FileError OpenForAppend(const char* path, console::FileHandle& handle) override;
  console::FileError Write(console::FileHandle handle, const uint8_t* bytes, int count,
                           int& written) override;
  console::FileError Close(console::FileHandle handle) override;
  console::FileKind KindOf(console::FileHandle handle) override {
    return handle == StandardOutput() ? standardOutputKind : console::FileKind::Disk;
  }
  console::FileHandle StandardOutput() override { return 1; }

 private:
  bool Fails(console::FileError& error);
};

// The UTF-8 table, built once.
const console::Charset& Utf8Charset();

// Starts the console on `device`, 80 by 25, in the UTF-8 encoding, with the text files on
// `files` when given, else on the real file system with standard output on the console, as
// on a terminal.
void StartConsole(FakeDevice& device, console::OutputStyle style = console::OutputStyle::Plain,
                  console::FileSystem* files = nullptr);

// What `device` shows once the program waits: the console's held output goes out first.
const std::string& Shown(FakeDevice& device);

// The text of screen row `row` (1-based) as UTF-8, trailing blanks removed.
std::string ScreenRow(int row);

}  // namespace testing_support
