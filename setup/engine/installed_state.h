#pragma once
// The installed state: the engine cache folder of an instance, its state file (components,
// target folders, kept variables, platform), ".par", ".lan" and "instance.dat", the bootstrap
// that tells a first install, a maintenance run and an upgrade apart, and the saves at the end
// of a run.
#include <string>
#include <string_view>

#include "portable/string_list.h"

namespace pkw {

struct TScriptRun;
class IHost;
class IInstallSystem;

// The package's name without folder and extension ("setup name").
std::string SetupNameOf(std::string_view packagePath);

// The all-users or per-user engine cache root, with trailing backslash.
std::string GetEngineCacheRoot(IInstallSystem& system, bool allUsers);
// The per-user root when the state file of this revision exists there, else the all-users
// root.
std::string StateLookupRoot(IHost& host, std::string_view packagePath);
std::string GetDefaultProgramFolder(IHost& host);

// The state file's lines from the current lists and variables (selectionsFile: empty data
// folder line).
winlib::TStringList StateFileLines(bool selectionsFile, std::string_view shortDataDir);
// Loads a state file's lines into the lists and variables.
void LoadStateLines(const winlib::TStringList& lines, bool selectionsOnly, bool skipSizes);
// The variable part of an existing state file replaced by the current persistent variables.
winlib::TStringList StateFileWithCurrentVariables(const winlib::TStringList& old);

// Nothing when the file does not exist.
void LoadStateFile(IHost& host, std::string_view file, bool selectionsOnly, bool skipSizes);
void SaveStateFile(IHost& host, std::string_view file, bool selectionsFile, bool full);

// Runs inside the interpreter with its package path; defines the bootstrap variables.
void BootStrap(IHost& host, std::string_view packagePath);
// Interpreter start, after BootStrap: the patch take-over (when a ".msp" lies beside the
// package) and the installed language file to take ('' for none).
void TakeOverPatchedInstance(IHost& host, std::string_view packagePath);
std::string InstalledLanguageFile(IHost& host, std::string_view packagePath);
// End of a run (unless StateSaveSuppressed): the state's variable part, or all of it after a
// successful "Apply Changes".
void SaveInstalledState(IHost& host, std::string_view packagePath);

void RegisterStateStatements();

}  // namespace pkw
