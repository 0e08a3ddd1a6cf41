#pragma once
// The setup's last line against a crash: no system error box ever waits for a click (an
// unattended run must end), and a fault or an exception that nothing handled, on any of the
// program's threads, is written to the setup log and ends the run with its exit code.
#include <string_view>

namespace pkw {

// Switches the system's error boxes off and puts the handlers in place; beforeEnd runs once
// before the process ends on a crash (the support folder goes).
void InstallCrashGuard(void (*beforeEnd)(), int exitCode);

// The log line and the end for what nothing handled: reason names the fault or exception.
[[noreturn]] void EndOnCrash(std::string_view reason);

}  // namespace pkw
