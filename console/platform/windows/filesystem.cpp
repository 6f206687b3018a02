// The file system on Windows: files by their UTF-16 names, through the system's handles, and
// the system's errors in the program's codes.
#include "console/platform/filesystem.h"

#include <windows.h>

#include "console/platform/windows/codepage.h"
#include "console/platform/windows/errors.h"

namespace console {
namespace {

// A FileHandle is a slot of this table; slot 1 is standard output, as on other systems.
constexpr int kSlots = 16;
constexpr FileHandle kStandardOutputSlot = 1;
constexpr int kPathCapacity = 1024;

HANDLE slots[kSlots];

// A slot for `handle`, or -1 when all are taken.
int TakeSlot(HANDLE handle) {
  for (int i = kStandardOutputSlot + 1; i < kSlots; ++i) {
    if (slots[i] != nullptr) continue;
    slots[i] = handle;
    return i;
  }
  return -1;
}

HANDLE HandleOf(FileHandle handle) {
  if (handle == kStandardOutputSlot) return GetStdHandle(STD_OUTPUT_HANDLE);
  return handle > 0 && handle < kSlots ? slots[handle] : nullptr;
}

// Opens `path` (bytes in the text code page) for writing with `disposition`; a call that
// blocks (a named pipe's open) is cut short by the break.
FileError OpenForWriting(const char* path, DWORD disposition, bool atEnd, FileHandle& handle) {
  static wchar_t name[kPathCapacity];
  if (!WidenText(TextCodePage(), path, name, kPathCapacity)) return FileErrorOf(GetLastError());
  HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileErrorOf(GetLastError());
  if (atEnd && GetFileType(file) == FILE_TYPE_DISK) {
    LARGE_INTEGER none{};
    SetFilePointerEx(file, none, nullptr, FILE_END);
  }
  int slot = TakeSlot(file);
  if (slot < 0) {
    CloseHandle(file);
    return kTooManyOpenFiles;
  }
  handle = slot;
  return 0;
}

struct WindowsFileSystem final : FileSystem {
  FileError Create(const char* path, FileHandle& handle) override {
    return OpenForWriting(path, CREATE_ALWAYS, false, handle);
  }

  FileError OpenForAppend(const char* path, FileHandle& handle) override {
    return OpenForWriting(path, OPEN_EXISTING, true, handle);
  }

  FileError Write(FileHandle handle, const uint8_t* bytes, int count, int& written) override {
    DWORD n = 0;
    BOOL ok = WriteFile(HandleOf(handle), bytes, static_cast<DWORD>(count), &n, nullptr);
    written = static_cast<int>(n);
    return ok ? 0 : FileErrorOf(GetLastError());
  }

  FileError Close(FileHandle handle) override {
    HANDLE file = HandleOf(handle);
    if (handle != kStandardOutputSlot && handle > 0 && handle < kSlots) slots[handle] = nullptr;
    return CloseHandle(file) ? 0 : FileErrorOf(GetLastError());
  }

  FileKind KindOf(FileHandle handle) override {
    HANDLE file = HandleOf(handle);
    // CON and CONOUT$, by whatever spelling, are the console's own screen; opened for writing
    // alone, only the console's own write tells them, asked to write nothing.
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(file, &mode) || WriteConsoleW(file, L"", 0, &written, nullptr))
      return FileKind::Console;
    return GetFileType(file) == FILE_TYPE_CHAR ? FileKind::CharacterDevice : FileKind::Disk;
  }

  FileHandle StandardOutput() override { return kStandardOutputSlot; }
};

WindowsFileSystem fileSystem;

}  // namespace

FileSystem& PlatformFileSystem() {
  return fileSystem;
}

}  // namespace console
