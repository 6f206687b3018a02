// The file system in a web browser: one folder, the current one, held in memory for the
// page's lifetime; standard output is the page's terminal. Each close of a file hands its
// bytes to the page, which offers them for download.
//
// The folder has room for a fixed number of files of a fixed size, in static storage; past
// that the disk is full.
#include "console/platform/filesystem.h"

#include <cerrno>
#include <cstring>

#include "console/platform/web/page.h"

namespace console {
namespace {

constexpr int kMaxFiles = 16;
constexpr int kFileCapacity = 4096;
constexpr int kMaxPathBytes = 256;
constexpr FileHandle kStandardOutput = 1;
constexpr FileHandle kFirstFileHandle = 3;  // a file's handle is this plus its place

struct MemoryFile {
  bool exists;
  char name[kMaxPathBytes];
  int size;
  uint8_t bytes[kFileCapacity];
};

MemoryFile files[kMaxFiles];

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

int FindFile(const char* name) {
  for (int i = 0; i < kMaxFiles; ++i)
    if (files[i].exists && std::strcmp(files[i].name, name) == 0) return i;
  return -1;
}

int NewFile(const char* name) {
  for (int i = 0; i < kMaxFiles; ++i) {
    if (files[i].exists) continue;
    files[i].exists = true;
    std::strcpy(files[i].name, name);
    files[i].size = 0;
    return i;
  }
  return -1;
}

MemoryFile* FileOf(FileHandle handle) {
  int place = handle - kFirstFileHandle;
  if (place < 0 || place >= kMaxFiles || !files[place].exists) return nullptr;
  return &files[place];
}

struct WebFileSystem final : FileSystem {
  SystemError Create(const char* path, FileHandle& handle) override {
    const char* name = nullptr;
    if (SystemError error = FileNameOf(path, name); error != 0) return error;
    int place = FindFile(name);
    if (place < 0) place = NewFile(name);
    if (place < 0) return ENOSPC;
    files[place].size = 0;
    handle = kFirstFileHandle + place;
    return 0;
  }

  SystemError OpenForAppend(const char* path, FileHandle& handle) override {
    const char* name = nullptr;
    if (SystemError error = FileNameOf(path, name); error != 0) return error;
    int place = FindFile(name);
    if (place < 0) return ENOENT;
    handle = kFirstFileHandle + place;
    return 0;
  }

  SystemError Write(FileHandle handle, const uint8_t* bytes, int count, int& written) override {
    written = 0;
    if (handle == kStandardOutput) {
      ShowOnPage(bytes, count);
      written = count;
      return 0;
    }
    MemoryFile* file = FileOf(handle);
    if (file == nullptr) return EBADF;
    written = count < kFileCapacity - file->size ? count : kFileCapacity - file->size;
    std::memcpy(file->bytes + file->size, bytes, static_cast<size_t>(written));
    file->size += written;
    return 0;
  }

  SystemError Close(FileHandle handle) override {
    MemoryFile* file = FileOf(handle);
    if (file == nullptr) return EBADF;
    OfferFileOnPage(file->name, file->bytes, file->size);
    return 0;
  }

  FileKind KindOf(FileHandle handle) override {
    return handle == kStandardOutput ? FileKind::CharacterDevice : FileKind::Disk;
  }

  FileHandle StandardOutput() override { return kStandardOutput; }
};

WebFileSystem fileSystem;

}  // namespace

FileSystem& PlatformFileSystem() {
  return fileSystem;
}

}  // namespace console
