#pragma once
// Job texts: what a second instance or the Test button hands the running instance.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tvdraft {

inline constexpr unsigned long kJobMessageId = 0x2420;

// What the running instance answers a job message: taken; refused (not a job message); or
// ending, when it would never print the job: the sender waits for it to end and takes over.
inline constexpr long kJobRefused = 0;
inline constexpr long kJobTaken = 1;
inline constexpr long kJobInstanceEnding = 2;

// The program's arguments from a raw command line, split the way the program's own
// argument reader splits it: blanks and control characters separate, double quotes group
// and are removed, no escapes. Element 0 is the program.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Arguments 1..n joined by single blanks: restores a path the shell passed unquoted.
std::string JoinArguments(const std::vector<std::string>& args);

// The job text carried by a job message: the bytes up to the first NUL, at most `size`.
std::string JobTextFromData(const void* data, size_t size);

enum class JobKind { ShowDialog, Shutdown, PrintDraft };
// Empty text shows the dialog; "-C" or "-T" (any case, whole text) shuts down.
JobKind ClassifyJob(std::string_view job);

}  // namespace tvdraft
