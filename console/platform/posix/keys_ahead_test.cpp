#include "console/platform/posix/keys_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace console {
namespace {

// Reads ahead everything written to the pipe, as a wait for room would over many wake-ups.
void ReadAllAhead(int fd) {
  for (int reads = 0; reads < 100 && KeysToWatch() == fd; ++reads) ReadKeysAhead();
}

// Keys beyond the bound are dropped, those within it kept in order; a terminal that signals
// the break brings its byte as an ordinary key. (The break key where it comes as a key ends
// the process, which the end-to-end tests hold.)
TEST(KeysAhead, KeepsTheFirstKeysUpToTheBoundAndDropsTheRest) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  NoteKeyInput(fds[0], false);
  std::string typed;
  for (int i = 0; typed.size() < kKeysAheadBound + 1000; ++i)
    typed += static_cast<char>('a' + i % 26);
  typed[10] = '\x1c';
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(fds[1]);
  ReadAllAhead(fds[0]);
  EXPECT_EQ(KeysToWatch(), -1) << "the pipe's end is watched no more";
  ASSERT_EQ(KeysReadAhead(), kKeysAheadBound);
  std::string taken(kKeysAheadBound, '\0');
  int first = TakeKeysReadAhead(reinterpret_cast<uint8_t*>(taken.data()), 100);
  int rest = TakeKeysReadAhead(reinterpret_cast<uint8_t*>(taken.data()) + first, kKeysAheadBound);
  EXPECT_EQ(first + rest, kKeysAheadBound);
  EXPECT_EQ(taken, typed.substr(0, kKeysAheadBound));
  EXPECT_FALSE(TakeBreakKeyReadAhead());
  EXPECT_FALSE(BreakComesAsAKey());
  close(fds[0]);
  NoteKeyInput(-1, false);
}

}  // namespace
}  // namespace console
