/* Loaded into the program by the fault tests (LD_PRELOAD), never into the program itself.
   It watches the file named by DOPKOD_FAULT_PATH: every open, write and close of it counts
   as one operation, and the DOPKOD_FAULT_AT-th fails with errno DOPKOD_FAULT_ERRNO (a close
   still closes, as on Linux). Each operation is logged to DOPKOD_FAULT_LOG as "open",
   "write N" (bytes stored) or "close", and the failing one as "fail". With
   DOPKOD_HOLD_WRITE_WITH=TEXT the first write to a terminal whose bytes hold TEXT waits, in
   sigsuspend, until a signal has come, so that a test can send one while the program is in
   the middle of writing. With DOPKOD_KEEP_QUEUED_OUTPUT set, tcflush drops nothing that waits
   to be written to a terminal (it still drops what waits to be read), as on a system that
   cannot drop a terminal's output. With DOPKOD_HOLD_RAW_MODES_AT=N the N-th change of a
   terminal's modes to raw ones (no echo, no line editing) is made, then waits in sigsuspend
   until a signal that the program takes there has come (one it holds back stays held), so
   that a test can send one while the program takes the terminal over. With
   DOPKOD_STALL_WRITE_WITH=TEXT the first write to a terminal whose bytes hold TEXT stops after
   TEXT's first byte, and the terminal's output stops there, as a terminal that stalls in the
   middle of a character does: the program's own tcflow cannot start it again, another
   process's can. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

typedef ssize_t (*WriteFn)(int, const void*, size_t);
typedef int (*CloseFn)(int);
typedef int (*OpenFn)(const char*, int, ...);
typedef int (*OpenAtFn)(int, const char*, int, ...);

static int watched[64];
static int watchedCount;
static long operations;

static void* Real(const char* name) {
  return dlsym(RTLD_NEXT, name);
}

static void Log(const char* text) {
  const char* path = getenv("DOPKOD_FAULT_LOG");
  if (path == NULL) return;
  int fd = ((OpenFn)Real("open"))(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ((WriteFn)Real("write"))(fd, text, strlen(text));
  ((CloseFn)Real("close"))(fd);
}

/* Counts one operation on the watched file; true when this one is to fail. */
static int Fails(void) {
  const char* at = getenv("DOPKOD_FAULT_AT");
  return at != NULL && atol(at) == ++operations;
}

static int FaultErrno(void) {
  const char* e = getenv("DOPKOD_FAULT_ERRNO");
  return e != NULL ? atoi(e) : EIO;
}

static int IsWatched(int fd) {
  for (int i = 0; i < watchedCount; ++i)
    if (watched[i] == fd) return 1;
  return 0;
}

static void Forget(int fd) {
  for (int i = 0; i < watchedCount; ++i)
    if (watched[i] == fd) watched[i] = watched[--watchedCount];
}

static int WatchedPath(const char* path) {
  const char* target = getenv("DOPKOD_FAULT_PATH");
  return target != NULL && path != NULL && strcmp(path, target) == 0;
}

static int Opened(const char* path, int fd) {
  if (!WatchedPath(path)) return fd;
  if (Fails()) {
    if (fd >= 0) ((CloseFn)Real("close"))(fd);
    Log("fail open\n");
    errno = FaultErrno();
    return -1;
  }
  if (fd >= 0 && watchedCount < 64) watched[watchedCount++] = fd;
  Log("open\n");
  return fd;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (mode_t)va_arg(args, int);
  va_end(args);
  return Opened(path, ((OpenFn)Real("open"))(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (mode_t)va_arg(args, int);
  va_end(args);
  return Opened(path, ((OpenFn)Real("open64"))(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = (mode_t)va_arg(args, int);
  va_end(args);
  return Opened(path, ((OpenAtFn)Real("openat"))(dir, path, flags, mode));
}

static int held;

/* Waits for a signal when this is the write to hold (once; the handler's own writes pass). */
static void HoldIfAsked(int fd, const void* buffer, size_t count) {
  const char* text = getenv("DOPKOD_HOLD_WRITE_WITH");
  if (text == NULL || held || !isatty(fd) || memmem(buffer, count, text, strlen(text)) == NULL)
    return;
  held = 1;
  sigset_t none;
  sigemptyset(&none);
  sigsuspend(&none);
}

static int stalled;

/* The bytes the write takes: up to the asked text's first byte on the write that stalls. */
static size_t StallIfAsked(int fd, const void* buffer, size_t count) {
  const char* text = getenv("DOPKOD_STALL_WRITE_WITH");
  if (text == NULL || stalled || !isatty(fd)) return count;
  const char* at = memmem(buffer, count, text, strlen(text));
  if (at == NULL) return count;
  stalled = 1;
  return (size_t)(at - (const char*)buffer) + 1;
}

typedef int (*FlowFn)(int, int);

ssize_t write(int fd, const void* buffer, size_t count) {
  HoldIfAsked(fd, buffer, count);
  size_t taken = StallIfAsked(fd, buffer, count);
  if (taken < count) {
    ssize_t n = ((WriteFn)Real("write"))(fd, buffer, taken);
    ((FlowFn)Real("tcflow"))(fd, TCOOFF);
    return n;
  }
  if (!IsWatched(fd)) return ((WriteFn)Real("write"))(fd, buffer, count);
  if (Fails()) {
    Log("fail write\n");
    errno = FaultErrno();
    return -1;
  }
  ssize_t n = ((WriteFn)Real("write"))(fd, buffer, count);
  char line[32];
  snprintf(line, sizeof line, "write %zd\n", n);
  Log(line);
  return n;
}

int close(int fd) {
  if (!IsWatched(fd)) return ((CloseFn)Real("close"))(fd);
  Forget(fd);
  int result = ((CloseFn)Real("close"))(fd);
  if (Fails()) {
    Log("fail close\n");
    errno = FaultErrno();
    return -1;
  }
  Log("close\n");
  return result;
}

typedef int (*FlushFn)(int, int);

int tcflush(int fd, int queue) {
  if (getenv("DOPKOD_KEEP_QUEUED_OUTPUT") == NULL) return ((FlushFn)Real("tcflush"))(fd, queue);
  if (queue == TCOFLUSH) return 0;
  return ((FlushFn)Real("tcflush"))(fd, queue == TCIOFLUSH ? TCIFLUSH : queue);
}

typedef int (*SetModesFn)(int, int, const struct termios*);

static long rawModeChanges;

/* Holds the program after the DOPKOD_HOLD_RAW_MODES_AT-th change to raw modes. */
static void HoldAfterRawModes(const struct termios* modes) {
  const char* at = getenv("DOPKOD_HOLD_RAW_MODES_AT");
  if (at == NULL || (modes->c_lflag & (ECHO | ICANON)) != 0 || ++rawModeChanges != atol(at)) return;
  int savedErrno = errno;
  sigset_t current;
  sigprocmask(SIG_BLOCK, NULL, &current);
  sigsuspend(&current);
  errno = savedErrno;
}

int tcsetattr(int fd, int when, const struct termios* modes) {
  int result = ((SetModesFn)Real("tcsetattr"))(fd, when, modes);
  HoldAfterRawModes(modes);
  return result;
}

typedef int (*IoctlFn)(int, unsigned long, ...);

/* The program sets a terminal's modes by ioctl where the system's layout of them is known; the
   flags come first in both layouts. */
int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  int result = ((IoctlFn)Real("ioctl"))(fd, request, argument);
  if (request == TCSETS || request == TCSETSW || request == TCSETSF)
    HoldAfterRawModes((const struct termios*)argument);
  return result;
}

int tcflow(int fd, int action) {
  if (stalled) return 0;
  return ((FlowFn)Real("tcflow"))(fd, action);
}
