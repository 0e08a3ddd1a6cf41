#pragma once
// The program statements' shared pieces: the wait that keeps the wizard alive and the password
// expansion.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pkw {

struct TScriptRun;
struct EngineState;
struct RunState;
class IProgramRun;

// How a PROGRESS that is no number is taken while a program is waited for.
enum class ProgressReading {
  Strict,   // a conversion error: the statement ends as a run-time error of the script
  Lenient,  // position 0: the statement has no failure to report
};

// Keeps the wizard alive until the worker is done: the dialog progress from PROGRESSTEXT and
// PROGRESS before every wait step. The user's cancel does not stop the program.
int32_t WaitForProgram(TScriptRun& run, IProgramRun& program, ProgressReading reading = ProgressReading::Strict);

// A password parameter expanded without the path clean-up of other parameters (a doubled
// backslash is part of it); the variables it names join the secret names whose values the logs
// and the installer-run header mask.
std::string ExpandPassword(EngineState& state, std::string_view rawPassword);

}  // namespace pkw
