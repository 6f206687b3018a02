// The start of the Windows build's unit tests. GoogleTest keeps a thread's traces with a thread
// of its own, started at that thread's first trace; 32-bit wine kills a process that ends while
// one of its threads is still starting (SIGSEGV, every test passed), and a test with a trace
// ends a moment after it. So that thread is started before the first test, and the tests begin
// once the loader has seen it start.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

HANDLE const threadStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);

// The loader calls it in each new thread of the program, once the thread can run its code.
void NTAPI NoteThreadStart(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) SetEvent(threadStarted);
}

}  // namespace

// The program's list of thread callbacks (the loader's TLS directory), which gets this one.
extern "C" {
extern const IMAGE_TLS_DIRECTORY _tls_used;
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK const noteThreadStart =
    NoteThreadStart;
__attribute__((used)) const IMAGE_TLS_DIRECTORY* const threadCallbacks = &_tls_used;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  { SCOPED_TRACE("the tests' thread for traces"); }
  WaitForSingleObject(threadStarted, INFINITE);
  return RUN_ALL_TESTS();
}
