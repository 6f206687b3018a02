/*
 * Holds FileErrorOf to literal numbers, so that a changed constant or a lost row of its table
 * fails here.
 */
#include "console/platform/windows/errors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace console {
namespace {

TEST(FileErrorOf, TheProgramsCodesForTheSystemsErrors) {
  struct Case {
    DWORD error;
    FileError code;
  };
  // The codes from 150 on test the range rule: ERROR_NOT_READY is 21, two past ERROR_WRITE_PROTECT
  // (19), hence 152. ERROR_INVALID_PARAMETER and ERROR_SUCCESS lie outside both the table and the
  // range and end as the general failure, 162.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_INVALID_DRIVE, 3},
      {ERROR_BAD_NETPATH, 3},
      {ERROR_BAD_PATHNAME, 3},
      {ERROR_DIRECTORY, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_SHARING_VIOLATION, 5},
      {ERROR_LOCK_VIOLATION, 5},
      {ERROR_INVALID_NAME, 5},
      {ERROR_NO_UNICODE_TRANSLATION, 5},
      {ERROR_INVALID_HANDLE, 6},
      {ERROR_DISK_FULL, 101},
      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_BROKEN_PIPE, 109},
      {ERROR_NO_DATA, 109},
      {ERROR_WRITE_PROTECT, 150},
      {ERROR_BAD_UNIT, 151},
      {ERROR_NOT_READY, 152},
      {ERROR_CRC, 154},
      {ERROR_WRITE_FAULT, 160},
      {ERROR_READ_FAULT, 161},
      {ERROR_GEN_FAILURE, 162},
      {ERROR_INVALID_PARAMETER, 162},
      {ERROR_SUCCESS, 162},
  };
  // Every row fails on this one line, so the system's code is printed to tell which.
  for (const Case& c : cases) EXPECT_EQ(FileErrorOf(c.error), c.code) << c.error;
  EXPECT_EQ(FileErrorOf(ERROR_OPERATION_ABORTED), kCallInterrupted)
      << "the break cut a blocked call short";
}

}  // namespace
}  // namespace console
