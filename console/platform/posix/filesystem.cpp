// The file system on a POSIX system: open, write, close and fstat on descriptors.
#include "console/platform/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/platform/posix/console_terminal.h"
#include "console/platform/posix/errors.h"
#include "console/platform/posix/keys_ahead.h"
#include "console/platform/posix/own_descriptors.h"
#include "console/platform/posix/waiting_write.h"

namespace console {
namespace {

constexpr int kPathCapacity = 4096;
constexpr int kMostLinksFollowed = 40;  // as many as the system follows

// Where `path` leads through its symbolic links: a dangling link stands for what it names.
const char* LinkDestination(const char* path) {
  static char current[kPathCapacity];
  static char target[kPathCapacity];
  if (std::strlen(path) >= sizeof current) return path;
  std::strcpy(current, path);
  for (int links = 0; links < kMostLinksFollowed; ++links) {
    ssize_t n = readlink(current, target, sizeof target - 1);
    if (n < 0) break;  // not a link
    target[n] = '\0';
    // A relative target is read from the link's own folder.
    const char* slash = std::strrchr(current, '/');
    size_t keep =
        target[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - current) + 1;
    if (keep + static_cast<size_t>(n) >= sizeof current) break;
    std::memcpy(current + keep, target, static_cast<size_t>(n) + 1);
  }
  return current;
}

// ENOENT stands both for a missing file and for a missing folder on its path; the program
// tells the two apart, so the folder is looked at, past any symbolic link.
FileError MissingFileOrFolder(const char* name) {
  static char folder[kPathCapacity];
  const char* path = LinkDestination(name);
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return kFileNotFound;
  auto length = static_cast<size_t>(slash - path);
  if (length >= sizeof folder) return kFileNotFound;
  std::memcpy(folder, path, length);
  folder[length == 0 ? 1 : length] = '\0';
  if (length == 0) folder[0] = '/';
  struct stat info {};
  bool folderExists = stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
  return folderExists ? kFileNotFound : kPathNotFound;
}

// How often an open of a named pipe looks again for a reader, where it watches the keys.
constexpr int kReaderLookMs = 10;

// Opens `path`, which names a named pipe, where the break comes as a key: the open that would
// wait for a reader is tried without waiting, again and again, with a look at the keys
// between two tries, so that the break key cuts it short as the break signal does. A pipe
// whose reader is there opens at once; the descriptor then blocks as an ordinary open's does.
int OpenPipeWatchingKeys(const char* path, int flags) {
  for (;;) {
    int fd = open(path, flags | O_NONBLOCK, 0666);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    // No reader yet.
    if (errno != ENXIO) return -1;
    if (InterruptedWithin(kReaderLookMs)) {
      errno = EINTR;
      return -1;
    }
  }
}

// Whether `path` names a named pipe.
bool IsPipe(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISFIFO(info.st_mode);
}

// An open that blocks (of a named pipe without a reader) is cut short by the break; the
// other signals restart it.
FileError OpenForWriting(const char* path, int flags, FileHandle& handle) {
  flags |= O_WRONLY | O_CLOEXEC | O_NOCTTY;
  bool watchKeys = BreakComesAsAKey() && IsPipe(path);
  int fd = watchKeys ? OpenPipeWatchingKeys(path, flags) : open(path, flags, 0666);
  if (fd < 0) return errno == ENOENT ? MissingFileOrFolder(path) : FileErrorOf(errno);
  fd = AboveStandardStreams(fd);
  if (fd < 0) return FileErrorOf(errno);
  handle = fd;
  return 0;
}

struct PosixFileSystem final : FileSystem {
  FileError Create(const char* path, FileHandle& handle) override {
    return OpenForWriting(path, O_CREAT | O_TRUNC, handle);
  }

  FileError OpenForAppend(const char* path, FileHandle& handle) override {
    return OpenForWriting(path, O_APPEND, handle);
  }

  FileError Write(FileHandle handle, const uint8_t* bytes, int count, int& written) override {
    // Standard output may be a pipe that someone else made non-blocking: the write waits for
    // room, through a resize or a stop, and gives way only to the break or an ending signal.
    WriteOutcome outcome = WriteWaiting(handle, bytes, static_cast<size_t>(count), 0);
    written = static_cast<int>(outcome.count);
    // Bytes stored before a failure count; the failure is the next write's to report.
    if (outcome.count > 0) return 0;
    if (outcome.end == WriteEnd::Interrupted) return kCallInterrupted;
    return outcome.end == WriteEnd::Failed ? FileErrorOf(outcome.error) : 0;
  }

  FileError Close(FileHandle handle) override {
    // Linux releases the descriptor even when close reports EINTR.
    return close(handle) == 0 ? 0 : FileErrorOf(errno);
  }

  FileKind KindOf(FileHandle handle) override {
    if (OnConsoleTerminal(handle)) return FileKind::Console;
    struct stat info {};
    bool device = fstat(handle, &info) == 0 && S_ISCHR(info.st_mode);
    return device ? FileKind::CharacterDevice : FileKind::Disk;
  }

  FileHandle StandardOutput() override { return STDOUT_FILENO; }
};

constinit PosixFileSystem fileSystem;

}  // namespace

FileSystem& PlatformFileSystem() {
  return fileSystem;
}

}  // namespace console
