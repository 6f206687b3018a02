#include "console/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "console/internal.h"

namespace console {
namespace {

// Codes of the file system's failures that the program reports itself.
constexpr uint16_t kFileNotOpen = 103;
constexpr uint16_t kNotOpenForOutput = 105;
constexpr uint16_t kDiskFull = 101;

struct ErrorMapping {
  int systemError;
  uint16_t code;
};

// Operating-system errors onto the program's codes; anything else is a general failure.
constexpr ErrorMapping kErrorTable[] = {
    {ENOENT, 2},   {ENOTDIR, 3}, {ELOOP, 3},   {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},
    {EACCES, 5},   {EPERM, 5},   {EISDIR, 5},  {ETXTBSY, 5},      {EBUSY, 5},    {ENOSPC, 101},
    {EDQUOT, 101}, {EFBIG, 101}, {EROFS, 150}, {ENXIO, 152},      {ENODEV, 152}, {EIO, 162},
};
constexpr uint16_t kGeneralFailure = 162;

// The name as the file system sees it: in the terminal's encoding, like the name typed.
const char* SystemPath(const ShortText& name) {
  static char path[kShortTextCapacity * kMaxEncodedBytes + 1];
  const Charset& charset = internal::TerminalCharset();
  int n = 0;
  for (int i = 0; i < name.length; ++i) {
    uint8_t b = name.bytes[i];
    if (charset.length[b] == 0 || b < 0x20) {
      path[n++] = '?';
      continue;
    }
    std::memcpy(path + n, charset.bytes[b], charset.length[b]);
    n += charset.length[b];
  }
  path[n] = '\0';
  return path;
}

// Writes the buffer out whole; a write that stores nothing more fails the operation.
void WriteOut(TextFile& file) {
  int done = 0;
  while (done < file.fill && PendingIoError == 0) {
    ssize_t n = write(file.descriptor, file.buffer + done, static_cast<size_t>(file.fill - done));
    if (n > 0) {
      done += static_cast<int>(n);
    } else if (n == 0) {
      FailIo(kDiskFull);
    } else if (errno != EINTR) {
      FailIo(IoErrorCode(errno));
    }
  }
  file.fill = 0;
}

// A missing file, or a missing directory on its path: the program tells the two apart.
uint16_t MissingCode(const char* path) {
  static char folder[kShortTextCapacity * kMaxEncodedBytes + 1];
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return IoErrorCode(ENOENT);
  auto length = static_cast<size_t>(slash - path);
  std::memcpy(folder, path, length);
  folder[length == 0 ? 1 : length] = '\0';
  if (length == 0) folder[0] = '/';
  struct stat info {};
  bool folderExists = stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
  return folderExists ? IoErrorCode(ENOENT) : IoErrorCode(ENOTDIR);
}

void OpenForOutput(TextFile& file, int flags) {
  if (PendingIoError != 0) return;
  if (file.state != FileState::Closed) CloseFile(file);
  file.fill = 0;
  file.position = 0;
  if (file.name.length == 0) {
    file.binding = internal::StandardOutputIsConsole() ? Binding::Console : Binding::StandardOutput;
    file.descriptor = STDOUT_FILENO;
    file.state = FileState::OpenForOutput;
    return;
  }
  const char* path = SystemPath(file.name);
  int fd;
  do {
    fd = open(path, flags | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailIo(errno == ENOENT ? MissingCode(path) : IoErrorCode(errno));
    file.state = FileState::Closed;
    return;
  }
  struct stat info {};
  bool device = fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
  file.binding = device ? Binding::Device : Binding::Disk;
  file.descriptor = fd;
  file.state = FileState::OpenForOutput;
}

}  // namespace

ShortText ToShortText(TextView text) {
  ShortText result;
  result.length = static_cast<uint8_t>(std::clamp(text.size, 0, kShortTextCapacity));
  std::copy_n(text.data, result.length, result.bytes);
  return result;
}

bool TextEquals(const ShortText& a, TextView b) {
  return a.length == b.size && std::equal(a.bytes, a.bytes + a.length, b.data);
}

uint16_t IoErrorCode(int systemError) {
  for (const ErrorMapping& row : kErrorTable)
    if (row.systemError == systemError) return row.code;
  return kGeneralFailure;
}

void FailIo(uint16_t code) {
  if (PendingIoError == 0) PendingIoError = code;
}

void AssignFile(TextFile& file, const ShortText& name) {
  file.name = name;
  file.state = FileState::Closed;
  file.binding = Binding::Disk;
  file.descriptor = -1;
  file.fill = 0;
  file.position = 0;
}

void RewriteFile(TextFile& file) {
  OpenForOutput(file, O_CREAT | O_TRUNC);
}

void AppendFile(TextFile& file) {
  OpenForOutput(file, O_APPEND);
}

void CloseFile(TextFile& file) {
  if (PendingIoError != 0) return;
  if (file.state == FileState::Closed) {
    FailIo(kFileNotOpen);
    return;
  }
  if (file.binding != Binding::Console) WriteOut(file);
  bool ownDescriptor = file.binding == Binding::Disk || file.binding == Binding::Device;
  file.state = FileState::Closed;
  if (!ownDescriptor) return;
  // Linux releases the descriptor even when close reports EINTR.
  if (close(file.descriptor) != 0 && errno != EINTR) FailIo(IoErrorCode(errno));
  file.descriptor = -1;
}

void PutFileBytes(TextFile& file, const uint8_t* bytes, int count) {
  if (PendingIoError != 0) return;
  if (file.state != FileState::OpenForOutput) {
    FailIo(kNotOpenForOutput);
    return;
  }
  if (file.binding == Binding::Console) {
    internal::PutConsoleBytes(bytes, count);
    return;
  }
  for (int i = 0; i < count && PendingIoError == 0; ++i) {
    file.buffer[file.fill++] = bytes[i];
    if (file.fill == kFileBufferSize) WriteOut(file);
  }
}

void EndFileOperation(TextFile& file) {
  if (file.state != FileState::OpenForOutput) return;
  if (file.binding == Binding::Console) {
    internal::EndConsoleOutput();
  } else if (file.binding != Binding::Disk && PendingIoError == 0) {
    WriteOut(file);
  }
}

}  // namespace console
