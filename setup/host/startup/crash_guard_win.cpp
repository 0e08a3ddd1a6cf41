#include "startup/crash_guard_win.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "log/setup_log.h"

namespace pkw {

namespace {

// How long the crashed thread waits for the ending thread's log line and clean-up before it
// ends the process itself: a clean-up stuck behind a lock the crash left taken must not keep
// an unattended run from ending.
constexpr DWORD kCleanUpWaitMs = 20000;

// The crash guard is process-wide: the exception filter that reads these takes no context.
std::atomic<void (*)()> BeforeEnd{nullptr};
std::atomic<int> ExitCode{1};
std::atomic<bool> Ending{false};

// The end is written, cleaned up after and carried out by a thread of its own, started with the
// guard: the crashed thread's stack may have no room left (a stack overflow), and its frames
// may belong to a library that has to go before the support folder can.
HANDLE EndRequested = nullptr;
HANDLE EndingThread = nullptr;
std::atomic<DWORD> EndingThreadId{0};
char Reason[512];  // written by the crashed thread before it wakes the ending thread

[[noreturn]] void EndProcess() {
  // No DLL is told: a crashed process may hold the locks their detach code would wait for.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ExitCode.load()));
  for (;;) Sleep(INFINITE);  // never reached: the loop tells the compiler so
}

[[noreturn]] void WriteAndEnd(std::string_view reason) {
  WriteSetupLog("    Run-time error: " + std::string(reason) + "; the setup ends");
  if (void (*cleanUp)() = BeforeEnd.load()) cleanUp();
  EndProcess();
}

DWORD WINAPI EndWhenAsked(void*) {
  WaitForSingleObject(EndRequested, INFINITE);
  WriteAndEnd(Reason);
}

// Appends text to a fixed buffer without allocating: the crashed thread may have little stack
// and a heap whose lock it holds.
class FixedText {
 public:
  FixedText(char* out, size_t size) : out_(out), size_(size) { out_[0] = '\0'; }
  FixedText& operator<<(std::string_view text) {
    for (char c : text) {
      if (used_ + 1 >= size_) break;
      out_[used_++] = c;
    }
    out_[used_] = '\0';
    return *this;
  }
  FixedText& Hex(uint64_t value, int digits, const char* letters) {
    char text[17];
    int n = 0;
    for (int shift = 60; shift >= 0; shift -= 4) {
      const int digit = static_cast<int>((value >> shift) & 15);
      if (n > 0 || digit != 0 || shift < digits * 4) text[n++] = letters[digit];
    }
    return *this << std::string_view(text, static_cast<size_t>(n));
  }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
};

LONG WINAPI EndOnUnhandledFault(EXCEPTION_POINTERS* info) {
  char reason[80];
  const auto address = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  FixedText text(reason, sizeof reason);
  text << "exception ";
  text.Hex(info->ExceptionRecord->ExceptionCode, 8, "0123456789ABCDEF") << " at address ";
  text.Hex(address, 2 * sizeof address, "0123456789abcdef");
  EndOnCrash(reason);
}

// A stack overflow ends from the first handler the system calls, on any thread: the search of
// the thread's frames for a handler needs more stack than is left, and the system would end
// the thread unseen while the setup went on.
LONG WINAPI EndOnStackOverflow(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
  return EndOnUnhandledFault(info);
}

// A C++ exception that left a thread's entry function ends here instead of in abort().
void EndOnUncaughtException() {
  std::string reason = "an exception nothing handled";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      reason += ": ";
      reason += e.what();
    } catch (...) {
      reason += " (not a standard exception)";
    }
  }
  EndOnCrash(reason);
}

void StartEndingThread() {
  EndRequested = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!EndRequested) return;
  DWORD id = 0;
  EndingThread = CreateThread(nullptr, 0, EndWhenAsked, nullptr, 0, &id);
  EndingThreadId = EndingThread ? id : 0;
}

}  // namespace

void EndOnCrash(std::string_view reason) {
  // A fault of the clean-up itself ends at once.
  if (EndingThreadId.load() == GetCurrentThreadId()) EndProcess();
  // A second thread that crashes meanwhile waits for the first one's end.
  if (Ending.exchange(true)) Sleep(INFINITE);
  if (!EndingThread) WriteAndEnd(reason);
  FixedText(Reason, sizeof Reason) << reason;
  SetEvent(EndRequested);
  WaitForSingleObject(EndingThread, kCleanUpWaitMs);
  EndProcess();
}

void InstallCrashGuard(void (*beforeEnd)(), int exitCode) {
  BeforeEnd = beforeEnd;
  ExitCode = exitCode;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  if (!EndingThread) StartEndingThread();
  static PVOID overflowHandler = AddVectoredExceptionHandler(1, EndOnStackOverflow);
  (void)overflowHandler;
  SetUnhandledExceptionFilter(EndOnUnhandledFault);
  std::set_terminate(EndOnUncaughtException);
}

}  // namespace pkw
