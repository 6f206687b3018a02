/* Counts the program's write calls to a terminal, and the least it needs: loaded only by the
   benchmark (LD_PRELOAD), it reports at exit, to the file named by DOPKOD_BENCH_WRITES, the
   writes and bytes made before the last key was read from the terminal, then all of them, then
   the least writes before that key. What comes after the last key is the way out (modes and
   colours given back), which the least screen has no part of.

   The least: the program waits when it reads the terminal and when it opens, writes or closes
   a file; whatever it shows between two waits can go out in one write before the second, so it
   needs one write for each stretch between waits in which it writes to the terminal at all. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <unistd.h>

static long terminalWrites;
static long terminalBytes;
static long writesBeforeLastKey;
static long bytesBeforeLastKey;
static long stretchesWithWrites;  // stretches between waits that wrote to the terminal
static long leastBeforeLastKey;
static int wroteSinceWait;

typedef ssize_t (*WriteCall)(int, const void*, size_t);
typedef ssize_t (*GatheringWriteCall)(int, const struct iovec*, int);
typedef ssize_t (*ReadCall)(int, void*, size_t);
typedef int (*OpenCall)(const char*, int, ...);
typedef int (*CloseCall)(int);

static WriteCall RealWrite(void) {
  static WriteCall real;
  if (real == NULL) real = (WriteCall)dlsym(RTLD_NEXT, "write");
  return real;
}

/* A wait ends the stretch since the last one. */
static void Wait(void) {
  if (wroteSinceWait) ++stretchesWithWrites;
  wroteSinceWait = 0;
}

/* One write call of `count` bytes to `fd`. */
static void CountWrite(int fd, size_t count) {
  if (isatty(fd)) {
    ++terminalWrites;
    terminalBytes += (long)count;
    wroteSinceWait = 1;
  } else {
    Wait();
  }
}

ssize_t write(int fd, const void* buffer, size_t count) {
  CountWrite(fd, count);
  return RealWrite()(fd, buffer, count);
}

/* A gathering write is one write of all its parts. */
ssize_t writev(int fd, const struct iovec* parts, int partCount) {
  static GatheringWriteCall real;
  if (real == NULL) real = (GatheringWriteCall)dlsym(RTLD_NEXT, "writev");
  size_t count = 0;
  for (int i = 0; i < partCount; ++i) count += parts[i].iov_len;
  CountWrite(fd, count);
  return real(fd, parts, partCount);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static ReadCall real;
  if (real == NULL) real = (ReadCall)dlsym(RTLD_NEXT, "read");
  int terminal = isatty(fd);
  if (terminal) Wait();
  ssize_t n = real(fd, buffer, count);
  if (n > 0 && terminal) {
    writesBeforeLastKey = terminalWrites;
    bytesBeforeLastKey = terminalBytes;
    leastBeforeLastKey = stretchesWithWrites;
  }
  return n;
}

int open(const char* path, int flags, ...) {
  static OpenCall real;
  if (real == NULL) real = (OpenCall)dlsym(RTLD_NEXT, "open");
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  Wait();
  return real(path, flags, mode);
}

/* Where the C library's large-file open is a name of its own, it is counted as the same. */
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int close(int fd) {
  static CloseCall real;
  if (real == NULL) real = (CloseCall)dlsym(RTLD_NEXT, "close");
  Wait();
  return real(fd);
}

__attribute__((destructor)) static void Report(void) {
  const char* path = getenv("DOPKOD_BENCH_WRITES");
  if (path == NULL) return;
  char line[160];
  int n = snprintf(line, sizeof line, "%ld %ld %ld %ld %ld\n", writesBeforeLastKey,
                   bytesBeforeLastKey, terminalWrites, terminalBytes, leastBeforeLastKey);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    RealWrite()(fd, line, (size_t)n);
    close(fd);
  }
}
