#include "fake_device.h"

#if __has_include(<iconv.h>)
#include <iconv.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/model/cp866.h"

namespace testing_support {

int FakeDevice::ReadInput(uint8_t* buffer, int capacity, int /*timeoutMs*/) {
  if (inputPosition >= input.size() && enterAfterInput && capacity > 0) {
    buffer[0] = '\r';
    return 1;
  }
  if (inputPosition >= input.size()) return console::kEndOfInput;
  size_t n = std::min({chunk, input.size() - inputPosition, static_cast<size_t>(capacity)});
  std::memcpy(buffer, input.data() + inputPosition, n);
  inputPosition += n;
  return static_cast<int>(n);
}

void FakeDevice::WriteOutput(const uint8_t* bytes, int count) {
  output.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

void FakeDevice::Release() {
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
  newColumns = columns;
  newRows = rows;
  return was;
}

bool MemoryFileSystem::Fails(console::SystemError& error) {
  error = ++operations == failAt ? failWith : 0;
  return error != 0;
}

console::SystemError MemoryFileSystem::Create(const char* path, console::FileHandle& handle) {
  console::SystemError error = 0;
  if (Fails(error)) return error;
  files[path].clear();
  open[handle = nextHandle++] = path;
  return 0;
}

console::SystemError MemoryFileSystem::OpenForAppend(const char* path,
                                                     console::FileHandle& handle) {
  console::SystemError error = 0;
  if (Fails(error)) return error;
  if (files.count(path) == 0) return ENOENT;
  open[handle = nextHandle++] = path;
  return 0;
}

console::SystemError MemoryFileSystem::Write(console::FileHandle handle, const uint8_t* bytes,
                                             int count, int& written) {
  written = 0;
  console::SystemError error = 0;
  if (Fails(error)) return error;
  std::string& file = handle == StandardOutput() ? standardOutput : files[open.at(handle)];
  file.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  written = count;
  return 0;
}

console::SystemError MemoryFileSystem::Close(console::FileHandle handle) {
  open.erase(handle);
  console::SystemError error = 0;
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

void StartConsole(FakeDevice& device, console::OutputStyle style, console::FileSystem* files) {
  device.plain = style == console::OutputStyle::Plain;
  console::StartTextFiles(files != nullptr ? *files : console::PlatformFileSystem(), Utf8Charset(),
                          true);
  console::TerminalFacts facts{&device, style, 80, 25, "UTF-8", true, &console::kEcma48Terminal};
  console::StartConsole(facts, Utf8Charset());
}

std::string ScreenRow(int row) {
  const console::Charset& charset = Utf8Charset();
  const console::ScreenModel& screen = console::Screen();
  std::string text;
  for (int c = 1; c <= screen.columns; ++c) {
    uint8_t b = console::CellAt(screen, c, row).ch;
    text.append(reinterpret_cast<const char*>(charset.bytes[b]), charset.length[b]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

#if __has_include(<iconv.h>)
std::string Cp866(const std::string& utf8) {
  iconv_t cd = iconv_open("CP866", "UTF-8");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}
#else
// Where the C library has no converter (Windows), through the code page's own table; the
// text ends at the first character the code page lacks, as the converter's does.
std::string Cp866(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<uint8_t>(utf8[i]);
    int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    int code = console::UnicodeToCp866(c);
    if (code < 0) break;
    out.push_back(static_cast<char>(code));
    i += static_cast<size_t>(length);
  }
  return out;
}
#endif

}  // namespace testing_support
