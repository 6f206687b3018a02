/* Counts the program's write calls to a terminal; loaded only by the benchmark (LD_PRELOAD),
   it reports the count at exit to the file named by DOPKOD_BENCH_WRITES. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static long terminalWrites;
static long terminalBytes;

ssize_t write(int fd, const void* buffer, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (isatty(fd)) {
    ++terminalWrites;
    terminalBytes += (long)count;
  }
  return real(fd, buffer, count);
}

__attribute__((destructor)) static void Report(void) {
  const char* path = getenv("DOPKOD_BENCH_WRITES");
  if (path == NULL) return;
  char line[64];
  int n = snprintf(line, sizeof line, "%ld %ld\n", terminalWrites, terminalBytes);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    ssize_t (*real)(int, const void*, size_t) =
        (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    real(fd, line, (size_t)n);
    close(fd);
  }
}
