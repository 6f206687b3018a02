/*
 * Turns a Win32 error into an errno value, or into the program's own number for a missing folder,
 * by searching a fixed table. Several system errors share one result, so the original code cannot
 * be recovered from it.
 */
#include "console/platform/windows/errors.h"

#include <windows.h>

#include <cerrno>

namespace console {
namespace {

struct ErrorMapping {
  DWORD code;
  SystemError error;
};

// The one table from the system's errors to the C library's numbers.
constexpr ErrorMapping kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, kMissingFolderError},
    {ERROR_INVALID_DRIVE, kMissingFolderError},
    {ERROR_BAD_NETPATH, kMissingFolderError},
    {ERROR_BAD_PATHNAME, kMissingFolderError},
    {ERROR_DIRECTORY, kMissingFolderError},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_INVALID_NAME, EACCES},
    {ERROR_NO_UNICODE_TRANSLATION, EACCES},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_NOT_READY, ENXIO},
    {ERROR_OPERATION_ABORTED, EINTR},  // the break cut a blocked call short
};

}  // namespace

SystemError ErrnoOfSystemError(unsigned long code) {
  // The first matching row wins, so a second row for the same code would never be reached.
  // ERROR_HANDLE_DISK_FULL gives ENOSPC, while ERROR_GEN_FAILURE has no row and ends as EIO.
  for (const ErrorMapping& row : kErrors)
    if (row.code == code) return row.error;
  return EIO;
}

}  // namespace console
