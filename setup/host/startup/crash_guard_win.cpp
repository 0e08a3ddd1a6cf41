#include "startup/crash_guard_win.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>

#include "log/setup_log.h"

namespace pkw {

namespace {

std::atomic<void (*)()> BeforeEnd{nullptr};
std::atomic<int> ExitCode{1};
std::atomic<bool> Ending{false};

LONG WINAPI EndOnUnhandledFault(EXCEPTION_POINTERS* info) {
  char reason[96];
  std::snprintf(reason, sizeof reason, "exception %08lX at address %p",
                static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                info->ExceptionRecord->ExceptionAddress);
  EndOnCrash(reason);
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

}  // namespace

void EndOnCrash(std::string_view reason) {
  // A second thread that crashes meanwhile waits for the first one's end.
  if (Ending.exchange(true)) Sleep(INFINITE);
  WriteSetupLog("    Run-time error: " + std::string(reason) + "; the setup ends");
  if (void (*cleanUp)() = BeforeEnd.load()) cleanUp();
  // No DLL is told: a crashed process may hold the locks their detach code would wait for.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ExitCode.load()));
  Sleep(INFINITE);
}

void InstallCrashGuard(void (*beforeEnd)(), int exitCode) {
  BeforeEnd = beforeEnd;
  ExitCode = exitCode;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnUnhandledFault);
  std::set_terminate(EndOnUncaughtException);
}

}  // namespace pkw
