/*
 * Checks the translation of errno values into the program's codes against literal numbers, so a
 * changed table row or constant shows up here.
 */
#include "console/platform/posix/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace console {
namespace {

TEST(FileErrorOf, TheProgramsCodesForTheSystemsErrorNumbers) {
  struct Case {
    int errorNumber;
    FileError code;
  };
  // EINVAL, EOVERFLOW, ENOMEM and -1 have no row in the table, so they reach the fallback, 162,
  // which EIO gets from its own row.
  const Case cases[] = {
      {0, 0},       {ENOENT, 2},   {ENOTDIR, 3},     {ELOOP, 3},    {ENAMETOOLONG, 3},
      {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},      {EPERM, 5},    {EISDIR, 5},
      {ETXTBSY, 5}, {EBUSY, 5},    {EBADF, 6},       {ENOSPC, 101}, {EDQUOT, 101},
      {EFBIG, 101}, {EPIPE, 109},  {EROFS, 150},     {ENXIO, 152},  {ENODEV, 152},
      {EIO, 162},   {EINVAL, 162}, {EOVERFLOW, 162}, {ENOMEM, 162}, {-1, 162},
  };
  for (const Case& c : cases) EXPECT_EQ(FileErrorOf(c.errorNumber), c.code) << c.errorNumber;
  EXPECT_EQ(FileErrorOf(EINTR), kCallInterrupted) << "the break cut a waiting call short";
}

}  // namespace
}  // namespace console
