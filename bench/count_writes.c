/* Counts the program's write calls to a terminal; loaded only by the benchmark (LD_PRELOAD),
   it reports at exit, to the file named by DOPKOD_BENCH_WRITES, the writes and bytes made
   before the last key was read from the terminal, then all of them. What comes after the last
   key is the way out (modes and colours given back), which the least screen has no part of. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static long terminalWrites;
static long terminalBytes;
static long writesBeforeLastKey;
static long bytesBeforeLastKey;

typedef ssize_t (*WriteCall)(int, const void*, size_t);
typedef ssize_t (*ReadCall)(int, void*, size_t);

static WriteCall RealWrite(void) {
  static WriteCall real;
  if (real == NULL) real = (WriteCall)dlsym(RTLD_NEXT, "write");
  return real;
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (isatty(fd)) {
    ++terminalWrites;
    terminalBytes += (long)count;
  }
  return RealWrite()(fd, buffer, count);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static ReadCall real;
  if (real == NULL) real = (ReadCall)dlsym(RTLD_NEXT, "read");
  ssize_t n = real(fd, buffer, count);
  if (n > 0 && isatty(fd)) {
    writesBeforeLastKey = terminalWrites;
    bytesBeforeLastKey = terminalBytes;
  }
  return n;
}

__attribute__((destructor)) static void Report(void) {
  const char* path = getenv("DOPKOD_BENCH_WRITES");
  if (path == NULL) return;
  char line[128];
  int n = snprintf(line, sizeof line, "%ld %ld %ld %ld\n", writesBeforeLastKey, bytesBeforeLastKey,
                   terminalWrites, terminalBytes);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    RealWrite()(fd, line, (size_t)n);
    close(fd);
  }
}
