#include "startup/crash_guard_win.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "log/setup_log.h"
#include "portable/number_text.h"

namespace pkw {

namespace {

std::atomic<void (*)()> BeforeEnd{nullptr};
std::atomic<int> ExitCode{1};
std::atomic<bool> Ending{false};

LONG WINAPI EndOnUnhandledFault(EXCEPTION_POINTERS* info) {
  using winlib::HexText;
  const auto address = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  EndOnCrash("exception " + HexText(info->ExceptionRecord->ExceptionCode, 8) + " at address " +
             HexText(address, 2 * sizeof address, winlib::HexLetters::Lower));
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
  for (;;) Sleep(INFINITE);  // never reached: the loop tells the compiler so
}

void InstallCrashGuard(void (*beforeEnd)(), int exitCode) {
  BeforeEnd = beforeEnd;
  ExitCode = exitCode;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnUnhandledFault);
  std::set_terminate(EndOnUncaughtException);
}

}  // namespace pkw
