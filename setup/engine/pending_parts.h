#pragma once
// Stand-ins for engine parts that are built separately: installed state, components, recorded
// installer actions, and plug-in calls.
// Each does the least the interpreter needs so that a script runs; the real parts replace
// these functions one by one, keeping their shape.
#include <string>
#include <string_view>

#include "host.h"

namespace pkw {

struct TScriptRun;

namespace pending {

// Installed state: reads it and defines the state-dependent variables (TARGETDIR...).
void BootStrap(TScriptRun& run);
// Installed state saved at the end of a run.
void SaveInstalledState();
// Component model.
void ClearComponents();
void DefineComponent(std::string_view name, std::string_view description, bool selected);
// Recorded installer actions: every statement with a command header gets its "A" property
// with "FALSE" and its ".par" lines.
void RecordInitialActions(TScriptRun& run);
// Patch flow: takes over the installed instance's state.
void TakeOverPatchedInstance(TScriptRun& run);
// The engine cache folder of all users or the current user, with trailing backslash.
std::string GetEngineCacheRoot(bool allUsers);

// The installed-state ".lan" file whose first line is the language chosen at install time
// ('' while the installed state is not read).
std::string InstalledLanguageFile();

// A plug-in command's statement.
void RunPluginCommand(TScriptRun& run);

}  // namespace pending
}  // namespace pkw
