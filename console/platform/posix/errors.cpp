#include "console/platform/posix/errors.h"

#include <cerrno>

namespace console {
namespace {

struct ErrorMapping {
  int errorNumber;
  FileError code;
};

// The one table of the system's errors. ENOENT here is a missing file: the file system tells a
// missing folder on the path (which ENOENT stands for too) apart before it asks. A path that
// cannot lead to a file (a file or a loop where a folder should be, a name too long) has no
// folder on it to write in; a quota is a disk full.
constexpr ErrorMapping kErrors[] = {
    {ENOENT, kFileNotFound},     {ENOTDIR, kPathNotFound},
    {ELOOP, kPathNotFound},      {ENAMETOOLONG, kPathNotFound},
    {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},     {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},     {ETXTBSY, kAccessDenied},
    {EBUSY, kAccessDenied},      {EBADF, kInvalidHandle},
    {EPIPE, kBrokenPipe},        {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},         {EFBIG, kDiskFull},
    {EROFS, kWriteProtected},    {ENXIO, kDriveNotReady},
    {ENODEV, kDriveNotReady},    {EIO, kGeneralFailure},
    {EINTR, kCallInterrupted},
};

}  // namespace

FileError FileErrorOf(int errorNumber) {
  if (errorNumber == 0) return 0;
  for (const ErrorMapping& row : kErrors)
    if (row.errorNumber == errorNumber) return row.code;
  return kGeneralFailure;
}

}  // namespace console
