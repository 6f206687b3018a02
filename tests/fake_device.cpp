/*
 * Test doubles that let console code run without a real terminal or disk. Input comes from a
 * string in chunks; output gathers in a held buffer until a write moves it to the recorded output,
 * and break and resize flags wait there until polled. The in-memory file system passes its create,
 * append, write and close calls through one counter, so a test can make a chosen operation fail.
 * StartConsole wires a device and a file system into the console, after which Shown and ScreenRow
 * read back the result.
 */
#include "fake_device.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

int FakeDevice::ReadInput(uint8_t* buffer, int capacity, int /*timeoutMs*/) {
  calls += 'R';
  // Tested before end of input, so that with enterAfterInput set the reader gets Enter on each
  // further read; the capacity check guards the store into buffer[0].
  if (inputPosition >= input.size() && enterAfterInput && capacity > 0) {
    buffer[0] = '\r';
    return 1;
  }
  if (inputPosition >= input.size()) return console::kEndOfInput;
  // The smallest limit wins: with chunk 4, 2 bytes left and capacity 100, 2 bytes are copied.
  size_t n = std::min({chunk, input.size() - inputPosition, static_cast<size_t>(capacity)});
  std::memcpy(buffer, input.data() + inputPosition, n);
  inputPosition += n;
  return static_cast<int>(n);
}

void FakeDevice::HoldBytes(const uint8_t* bytes, int count) {
  held.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  mostHeld = std::max(mostHeld, held.size());
}

void FakeDevice::WriteHeldBytes() {
  calls += 'W';
  writes.push_back(held);
  output += held;
  held.clear();
  // A break raised here stays pending across later writes until BreakSignalled takes it.
  breakPending = breakPending || breakWhileWriting;
}

void FakeDevice::Release() {
  // Goes straight to output, so it appears in neither writes nor calls.
  if (freshLineOwed) output += plain ? "\n" : "\r\n";
  freshLineOwed = false;
}

bool FakeDevice::BreakSignalled() {
  bool was = breakPending;
  breakPending = false;
  return was;
}

bool FakeDevice::ResizeSignalled(int& newColumns, int& newRows) {
  bool was = resizePending;
  resizePending = false;
  // The size is filled in even when no resize was pending.
  newColumns = columns;
  newRows = rows;
  return was;
}

bool MemoryFileSystem::Fails(console::FileError& error) {
  if (calls != nullptr) *calls += 'F';
  // The count rises before the comparison: failAt 3 hits the third operation, while the default 0
  // matches none because the first is already 1.
  error = ++operations == failAt ? failWith : 0;
  return error != 0;
}

console::FileError MemoryFileSystem::Create(const char* path, console::FileHandle& handle) {
  console::FileError error = 0;
  if (Fails(error)) return error;
  files[path].clear();
  open[handle = nextHandle++] = path;
  return 0;
}

console::FileError MemoryFileSystem::OpenForAppend(const char* path, console::FileHandle& handle) {
  console::FileError error = 0;
  if (Fails(error)) return error;
  if (files.count(path) == 0) return console::kFileNotFound;
  open[handle = nextHandle++] = path;
  return 0;
}

console::FileError MemoryFileSystem::Write(console::FileHandle handle, const uint8_t* bytes,
                                           int count, int& written) {
  written = 0;
  console::FileError error = 0;
  if (Fails(error)) return error;
  // An unknown or closed handle makes at() throw std::out_of_range rather than create a file with
  // an empty path.
  std::string& file = handle == StandardOutput() ? standardOutput : files[open.at(handle)];
  file.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  written = count;
  return 0;
}

console::FileError MemoryFileSystem::Close(console::FileHandle handle) {
  // The handle is dropped before the failure check, so it is gone even when Close reports an
  // error.
  open.erase(handle);
  console::FileError error = 0;
  return Fails(error) ? error : 0;
}

const console::Charset& Utf8Charset() {
  static const console::Charset charset = [] {
    console::Charset c{};
    console::BuildUtf8Charset(c);
    return c;
  }();
  return charset;
}

namespace {

// The real file system, with standard output on the fake terminal's screen.
struct ConsoleStandardOutput final : console::FileSystem {
  console::FileSystem& real = console::PlatformFileSystem();
  console::FileError Create(const char* path, console::FileHandle& handle) override {
    return real.Create(path, handle);
  }
  console::FileError OpenForAppend(const char* path, console::FileHandle& handle) override {
    return real.OpenForAppend(path, handle);
  }
  console::FileError Write(console::FileHandle handle, const uint8_t* bytes, int count,
                           int& written) override {
    return real.Write(handle, bytes, count, written);
  }
  console::FileError Close(console::FileHandle handle) override { return real.Close(handle); }
  console::FileKind KindOf(console::FileHandle handle) override {
    return handle == StandardOutput() ? console::FileKind::Console : real.KindOf(handle);
  }
  console::FileHandle StandardOutput() override { return real.StandardOutput(); }
};

}  // namespace

void StartConsole(FakeDevice& device, console::OutputStyle style, console::FileSystem* files) {
  static ConsoleStandardOutput onTheConsole;
  device.plain = style == console::OutputStyle::Plain;
  console::StartTextFiles(files != nullptr ? *files : onTheConsole, Utf8Charset(),
                          device.screenOnStandardOutput);
  console::TerminalFacts facts{
      &device, style, 80, 25, "UTF-8", &console::kEcma48Terminal, device.screenOnStandardOutput};
  console::StartConsole(facts, Utf8Charset());
}

const std::string& Shown(FakeDevice& device) {
  console::ShowHeldOutput();
  return device.output;
}

std::string ScreenRow(int row) {
  const console::Charset& charset = Utf8Charset();
  const console::ScreenModel& screen = console::Screen();
  std::string text;
  for (int c = 1; c <= screen.columns; ++c) {
    // The cell holds a one-byte code that indexes the charset, whose entry may be several UTF-8
    // bytes long.
    uint8_t b = console::CellAt(screen, c, row).ch;
    text.append(reinterpret_cast<const char*>(charset.bytes[b]), charset.length[b]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace testing_support
