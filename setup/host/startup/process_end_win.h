#pragma once
// The setup's last word however its process ends by ExitProcess: a plug-in that calls it, or
// abort(), during its call, or a thread it left running that does so later. The system then ends
// every other thread and tells each loaded library, but runs no exit handler of the program's
// own; the archive library pkw.lib, loaded for the whole run, passes its notice on to the
// program's export "PkwProcessEnding".
#include <string>

namespace pkw {

// From now on the notice removes what is left of the support folder (the images still mapped
// from it go first: no thread runs any more) and ends the process with its code: exitCode
// until the setup has settled its own (below). An end it did not settle is logged in one line.
void WatchProcessEnd(const std::string* supportFolder, int exitCode);

// The setup's own code for its end, once the script has finished or the start-up has failed.
void SettleExitCode(int exitCode);

// The setup's own end with the code settled.
[[noreturn]] void EndSetupProcess(int exitCode);

}  // namespace pkw
