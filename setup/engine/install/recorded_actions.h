#pragma once
// Recorded installer actions: action statements do nothing while the script runs; they record
// Windows Installer properties for the package ("A" + header, "P" + header + "_" + n) and two
// ".par" lines per property. The next installer run writes the queue into the package's
// Property table and the ".par" lines into its properties file.
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_state.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"

namespace pkw {

struct TScriptRun;
class ISystemProbes;

// ".par" lines of this run: name line, value line, ... (values hold "$NEWLINE$" for CR LF).

// The package's property queue: parallel lists, in the order queued; names may repeat, and the
// package preparation writes them in order, so the value queued last wins.

// "Win32", "ia64" or "x64"; the 64-bit mode is on when it is not "Win32".
bool Is64BitMode(const EngineState& state);
// Registry view bits the registry statements add: 0, 0x100 (64-bit view) or 0x200 (32-bit).
inline constexpr unsigned kKeyWow64_64Key = 0x100;
inline constexpr unsigned kKeyWow64_32Key = 0x200;

// A new product instance was asked for ("Transform Instance"), and its component ids were
// made new already.

// Appends to the queue; CR LF in the value becomes "$NEWLINE$".
void QueueMsiProperty(EngineState& state, std::string_view name, std::string_view value);
// Queue only, no ".par" lines.
void RecordMsiProperty(EngineState& state, std::string_view name, std::string_view value);
// One ".par" line, CR LF written as "$NEWLINE$".
void AppendParLine(EngineState& state, std::string_view text);
// Queue and two ".par" lines (name, value).
void RecordProperty(EngineState& state, std::string_view name, std::string_view value);
// An action statement with this command header was reached: "A" + header := "TRUE".
void RecordActionReached(EngineState& state, std::string_view header);
// Its values in order: "P" + header + "_" + n := values[n - 1].
void RecordActionValues(EngineState& state, std::string_view header, const std::vector<std::string>& values);

// Every statement with a command header records "A" + header := "FALSE"; statements without
// one are passed over (the header lookup is quiet meanwhile).
void RecordInitialActions(EngineState& state, int statementCount);

// The 64-bit helpers over the system's WOW64 state.
// Whether the 64-bit mode's file-system view applies: under WOW64 with the 64-bit mode on.
bool FsRedirectionSwitchedOff(ISystemProbes& system, const EngineState& state);
void SelectRegistryView(ISystemProbes& system, EngineState& state);
void ForceRegistryView32(ISystemProbes& system, EngineState& state);
void DisableFsRedirection(ISystemProbes& system, const EngineState& state);
void RevertFsRedirection(ISystemProbes& system, const EngineState& state);
// The 64-bit mode's file-system view until the answered guard ends, whichever way the scope
// is left.
[[nodiscard]] inline auto FsRedirectionOffScope(ISystemProbes& system, const EngineState& state) {
  DisableFsRedirection(system, state);
  return winlib::ScopeExit([&system, &state] { RevertFsRedirection(system, state); });
}

// The 64-bit mode's registry view until the answered guard ends, then the 32-bit view again,
// whichever way the scope is left.
[[nodiscard]] inline auto StatementRegistryViewScope(ISystemProbes& system, EngineState& state) {
  SelectRegistryView(system, state);
  return winlib::ScopeExit([&system, &state] { ForceRegistryView32(system, state); });
}

// "Editor" -> "Editor~1|Editor": the first six characters trimmed, "~1|", the whole name.
std::string ShortAndLongName(std::string_view name);

// The exit code of a silent run that ended because a web media block could not be made
// available (the installer's "fatal error during installation").
inline constexpr int kWebMediaFailedExitCode = 1603;

// Makes a web media block available for the run. An error is shown in a message box (logged
// in silent mode, which then ends with kWebMediaFailedExitCode) and ends the script run through
// its normal exit; the result is then false.
bool PrepareWebMediaForRun(TScriptRun& run, std::string_view block);

// The statement's action flag; in web media mode its media block made available (a failure
// ends the run as above); then the recorded values.
void RecordActionWithMedia(TScriptRun& run, const std::vector<std::string>& values);

}  // namespace pkw
