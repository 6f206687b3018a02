// The program's own error codes, in MS-DOS numbering, which every platform's file system
// answers in.
#pragma once

#include <cstdint>

namespace console {

// Every code the program reports: the values of PendingIoError and the exit statuses of a
// run-time error stop. Each platform's file system turns its own failures into the first
// kind through one table in its own folder; the others the program finds itself.
enum IoCode : uint16_t {
  kFileNotFound = 2,
  kPathNotFound = 3,  // a folder on the path does not exist, or is not a folder
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kReadPastEnd = 100,  // a line wanted after the input has ended
  kDiskFull = 101,
  kFileNotOpen = 103,
  kNotOpenForInput = 104,
  kNotOpenForOutput = 105,
  kInvalidNumber = 106,  // a token that is not an integer
  kBrokenPipe = 109,
  kWriteProtected = 150,  // the device failures: 150 plus the device's error number
  kDriveNotReady = 152,
  kGeneralFailure = 162,  // any failure the platform does not tell apart
};

}  // namespace console
