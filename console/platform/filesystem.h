// The file system as the text files see it: create or empty, open for appending, write,
// close, and tell a character device from a disk file; standard output is one of its files.
//
// Abstract so that it can be mocked out for tests. One implementation per platform
// (posix/filesystem.cpp, windows/filesystem.cpp, web/filesystem.cpp), each of which turns its
// system's failures into the program's own codes through one table in its own folder. A call
// that waits (a named pipe's open or write) gives way to the break and says so.
#pragma once

#include <cstdint>

#include "console/model/iocode.h"

namespace console {

// A file the file system opened for writing.
using FileHandle = int;

// What an open file is: a disk file (buffered), a character device (written at once), or the
// console's own terminal, whose bytes go through the console so that its screen stays true.
enum class FileKind : uint8_t { Disk, CharacterDevice, Console };

// What an operation left: 0 on success, else the program's code of its failure (an IoCode),
// or kCallInterrupted.
using FileError = uint16_t;

// The answer of a call that waited and that the break cut short: no code of its own, since
// the break then ends the program.
inline constexpr FileError kCallInterrupted = 0xFFFF;

struct FileSystem {
  virtual ~FileSystem() = default;
  // Creates the file at `path`, or empties it, and opens it for writing.
  virtual FileError Create(const char* path, FileHandle& handle) = 0;
  // Opens the existing file at `path` for writing at its end.
  virtual FileError OpenForAppend(const char* path, FileHandle& handle) = 0;
  // Writes some of the bytes; `written` is how many were stored (0: the device is full).
  virtual FileError Write(FileHandle handle, const uint8_t* bytes, int count, int& written) = 0;
  // Closes the handle, which is gone whatever the result.
  virtual FileError Close(FileHandle handle) = 0;
  // What the open file is.
  virtual FileKind KindOf(FileHandle handle) = 0;
  // The process's standard output, open for writing for the whole run; never closed.
  virtual FileHandle StandardOutput() = 0;
};

// The platform's file system.
FileSystem& PlatformFileSystem();

}  // namespace console
