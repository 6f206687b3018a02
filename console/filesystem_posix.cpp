// The file system on a POSIX system: open, write, close and fstat on descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/filesystem.h"

namespace console {
namespace {

// ENOENT stands both for a missing file and for a missing folder on its path; the program
// tells the two apart, so the folder is looked at.
SystemError MissingError(const char* path) {
  static char folder[4096];
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return ENOENT;
  auto length = static_cast<size_t>(slash - path);
  if (length >= sizeof folder) return ENOENT;
  std::memcpy(folder, path, length);
  folder[length == 0 ? 1 : length] = '\0';
  if (length == 0) folder[0] = '/';
  struct stat info {};
  bool folderExists = stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
  return folderExists ? ENOENT : kMissingFolderError;
}

SystemError OpenForWriting(const char* path, int flags, FileHandle& handle) {
  int fd;
  do {
    fd = open(path, flags | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? MissingError(path) : errno;
  handle = fd;
  return 0;
}

struct PosixFileSystem final : FileSystem {
  SystemError Create(const char* path, FileHandle& handle) override {
    return OpenForWriting(path, O_CREAT | O_TRUNC, handle);
  }

  SystemError OpenForAppend(const char* path, FileHandle& handle) override {
    return OpenForWriting(path, O_APPEND, handle);
  }

  SystemError Write(FileHandle handle, const uint8_t* bytes, int count, int& written) override {
    written = 0;
    for (;;) {
      ssize_t n = write(handle, bytes, static_cast<size_t>(count));
      if (n >= 0) {
        written = static_cast<int>(n);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

  SystemError Close(FileHandle handle) override {
    // Linux releases the descriptor even when close reports EINTR.
    if (close(handle) != 0 && errno != EINTR) return errno;
    return 0;
  }

  FileKind KindOf(FileHandle handle) override {
    struct stat info {};
    bool device = fstat(handle, &info) == 0 && S_ISCHR(info.st_mode);
    return device ? FileKind::CharacterDevice : FileKind::Disk;
  }

  FileHandle StandardOutput() override { return STDOUT_FILENO; }
};

PosixFileSystem fileSystem;

}  // namespace

FileSystem& PlatformFileSystem() {
  return fileSystem;
}

}  // namespace console
