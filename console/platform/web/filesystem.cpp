// The file system in a web browser: one folder, the current one, whose files the page keeps
// in the browser's storage, so that a report outlives the run and the page; standard output
// is the page's terminal.
//
// The page holds the files' bytes, so their number and size are bounded by the storage the
// browser grants the page alone: where it refuses a file, the disk is full.
#include "console/platform/filesystem.h"

#include <cerrno>
#include <cstring>

#include "console/platform/web/page.h"

namespace console {
namespace {

constexpr int kMaxPathBytes = 256;
constexpr FileHandle kStandardOutput = 1;
constexpr FileHandle kFirstFileHandle = 3;  // a file's handle is this plus the page's number

// The path's place in the one folder: leading "./" name the folder itself. 0 when the path
// names a file there, else the error: any other folder is missing, and a path that names a
// folder itself is a folder.
SystemError FileNameOf(const char* path, const char*& name) {
  while (path[0] == '.' && path[1] == '/') path += 2;
  name = path;
  if (std::strcmp(path, "") == 0 || std::strcmp(path, ".") == 0 || std::strcmp(path, "..") == 0 ||
      std::strcmp(path, "/") == 0)
    return EISDIR;
  if (std::strchr(path, '/') != nullptr) return kMissingFolderError;
  if (std::strlen(path) >= kMaxPathBytes) return ENAMETOOLONG;
  return 0;
}

SystemError ErrorOf(PageStoreResult result) {
  switch (result) {
    case PageStoreResult::Stored:
      return 0;
    case PageStoreResult::StorageFull:
      return ENOSPC;
    case PageStoreResult::NotOpen:
      return EBADF;
    case PageStoreResult::Failed:
      break;
  }
  return EIO;
}

struct WebFileSystem final : FileSystem {
  SystemError Create(const char* path, FileHandle& handle) override {
    const char* name = nullptr;
    if (SystemError error = FileNameOf(path, name); error != 0) return error;
    handle = kFirstFileHandle + CreatePageFile(name);
    return 0;
  }

  SystemError OpenForAppend(const char* path, FileHandle& handle) override {
    const char* name = nullptr;
    if (SystemError error = FileNameOf(path, name); error != 0) return error;
    int number = OpenPageFile(name);
    if (number < 0) return ENOENT;
    handle = kFirstFileHandle + number;
    return 0;
  }

  SystemError Write(FileHandle handle, const uint8_t* bytes, int count, int& written) override {
    written = 0;
    if (handle == kStandardOutput) {
      ShowOnPage(bytes, count);
    } else if (handle >= kFirstFileHandle) {
      AppendToPageFile(handle - kFirstFileHandle, bytes, count);
    } else {
      return EBADF;
    }
    written = count;
    return 0;
  }

  // The bytes reach the browser's storage here, at the latest; its refusal is the close's.
  SystemError Close(FileHandle handle) override {
    if (handle < kFirstFileHandle) return EBADF;
    return ErrorOf(ClosePageFile(handle - kFirstFileHandle));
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
