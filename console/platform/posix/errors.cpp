#include "console/platform/posix/errors.h"

#include <cerrno>

namespace console {
namespace {

struct ErrorMapping {
  int errorNumber;
  FileError code;
};

// A name that leads nowhere is a missing path: the file system tells a missing folder from a
// missing file (ENOENT stands for both) before it asks this table.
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
