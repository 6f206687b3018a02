#include "console/platform/windows/errors.h"

#include <windows.h>

namespace console {
namespace {

struct ErrorMapping {
  DWORD code;
  FileError error;
};

// The system's own numbers are MS-DOS's for the commonest failures (2 to 6); the rest are
// put onto the program's codes as a folder, a refused name or a device failure. The device
// failures themselves are a range of their own (below).
constexpr ErrorMapping kErrors[] = {
    {ERROR_FILE_NOT_FOUND, kFileNotFound},
    {ERROR_PATH_NOT_FOUND, kPathNotFound},
    {ERROR_INVALID_DRIVE, kPathNotFound},
    {ERROR_BAD_NETPATH, kPathNotFound},
    {ERROR_BAD_PATHNAME, kPathNotFound},
    {ERROR_DIRECTORY, kPathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, kPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, kAccessDenied},
    {ERROR_SHARING_VIOLATION, kAccessDenied},
    {ERROR_LOCK_VIOLATION, kAccessDenied},
    {ERROR_INVALID_NAME, kAccessDenied},
    {ERROR_NO_UNICODE_TRANSLATION, kAccessDenied},
    {ERROR_INVALID_HANDLE, kInvalidHandle},
    {ERROR_BROKEN_PIPE, kBrokenPipe},
    {ERROR_NO_DATA, kBrokenPipe},
    {ERROR_DISK_FULL, kDiskFull},
    {ERROR_HANDLE_DISK_FULL, kDiskFull},
    {ERROR_OPERATION_ABORTED, kCallInterrupted},  // the break cut a blocked call short
};

}  // namespace

FileError FileErrorOf(unsigned long code) {
  for (const ErrorMapping& row : kErrors)
    if (row.code == code) return row.error;
  // The system's 19 to 31 are the device's own error numbers 0 to 12, from a write-protected
  // disk to a general failure, as MS-DOS numbered them: 150 plus the device's number.
  if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE)
    return static_cast<FileError>(kWriteProtected + (code - ERROR_WRITE_PROTECT));
  return kGeneralFailure;
}

}  // namespace console
