// The file system in a web browser: one folder, the current one, whose files the page holds
// and keeps in the browser's storage where it can, so that a report outlives the run and the
// page; standard output is the page's terminal, the console's own screen.
//
// The page holds every file's bytes for the visit, so a write never fails for want of room:
// where the browser's storage refuses a file, the page says so and offers it to download.
// What can fail is said in the program's codes where it arises: the folder's own name is
// refused (5), a file to append to may be missing (2), a handle may not be open (6); a close
// that the break cuts short while the page keeps the file says so. A name is never too long:
// the 79 characters a name holds make at most 237 bytes.
#include "console/platform/filesystem.h"

#include <cstring>

#include "console/platform/web/page.h"

namespace console {
namespace {

constexpr FileHandle kStandardOutput = 1;
constexpr FileHandle kFirstFileHandle = 3;  // a file's handle is this plus the page's number

// The file's name in the one folder, which has no folders inside it: the path as typed, "/"
// and "\\" included, as a name. 0 when it names a file, else the error: "." and ".." are the
// folder itself.
FileError FileNameOf(const char* path, const char*& name) {
  name = path;
  if (std::strcmp(path, "") == 0 || std::strcmp(path, ".") == 0 || std::strcmp(path, "..") == 0)
    return kAccessDenied;
  return 0;
}

struct WebFileSystem final : FileSystem {
  FileError Create(const char* path, FileHandle& handle) override {
    const char* name = nullptr;
    if (FileError error = FileNameOf(path, name); error != 0) return error;
    handle = kFirstFileHandle + CreatePageFile(name);
    return 0;
  }

  FileError OpenForAppend(const char* path, FileHandle& handle) override {
    const char* name = nullptr;
    if (FileError error = FileNameOf(path, name); error != 0) return error;
    int number = OpenPageFile(name);
    if (number < 0) return kFileNotFound;
    handle = kFirstFileHandle + number;
    return 0;
  }

  FileError Write(FileHandle handle, const uint8_t* bytes, int count, int& written) override {
    written = 0;
    if (handle == kStandardOutput) {
      ShowOnPage(bytes, count);
    } else if (handle >= kFirstFileHandle) {
      AppendToPageFile(handle - kFirstFileHandle, bytes, count);
    } else {
      return kInvalidHandle;
    }
    written = count;
    return 0;
  }

  // The page has the file whole once it is closed; keeping it in the browser's storage is the
  // page's own second step, whose failure the page tells beside the file.
  FileError Close(FileHandle handle) override {
    if (handle < kFirstFileHandle) return kInvalidHandle;
    return ClosePageFile(handle - kFirstFileHandle);
  }

  // Standard output shows on the page's one screen: it is the console.
  FileKind KindOf(FileHandle handle) override {
    return handle == kStandardOutput ? FileKind::Console : FileKind::Disk;
  }

  FileHandle StandardOutput() override { return kStandardOutput; }
};

WebFileSystem fileSystem;

}  // namespace

FileSystem& PlatformFileSystem() {
  return fileSystem;
}

}  // namespace console
