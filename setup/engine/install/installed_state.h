#pragma once
// The installed state: the engine cache folder of an instance, its state file (components,
// target folders, kept variables, platform), ".par", ".lan" and "instance.dat", the bootstrap
// that tells a first install, a maintenance run and an upgrade apart, and the saves at the end
// of a run.
//
// State file, one item per line, no escaping:
//   component names, "$", their selections, "$", deleted, "$", hidden, "$", locked, "$",
//   size pairs (name, bytes), "$", TARGETDIR, ALLUSERS, STARTMENU, data folder,
//   persistent variable pairs (name, value with "$NEWLINE$" for CR LF), "QARN64WOW", platform.
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_state.h"
#include "portable/string_list.h"

namespace pkw {

class IHost;
class ISystemProbes;

inline constexpr std::string_view kInstanceFileName = "instance.dat";
inline constexpr std::string_view kPlatformPairName = "QARN64WOW";
// Registry keys of an instance: the cache folder by product code, the uninstall entries.
inline constexpr std::string_view kIdentCacheKey = "SOFTWARE\\Halvren\\Pakworth\\Ident.Cache\\";
inline constexpr std::string_view kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The uninstall entry named by a title or product code; the cache folder entry of a product code.
std::string UninstallKey(std::string_view name);
std::string IdentCacheKey(std::string_view code);
// The keys that writing an Ident.Cache entry creates below "SOFTWARE", deepest first: Ident.Cache,
// the engine's own key and its vendor's. Nothing but these entries is kept there.
std::vector<std::string> IdentCacheParentKeys();

// The revision code that names this run's state folder: InstalledRevisionCode in media mode 3,
// else RevisionCode.
const std::string& StateRevisionCode(const EngineState& state);

// The package's name without folder and extension ("setup name").
std::string SetupNameOf(std::string_view packagePath);

// The all-users or per-user engine cache root, with trailing backslash; '' when the system
// names no folder for it at all.
std::string GetEngineCacheRoot(ISystemProbes& system, bool allUsers);
// root + code + "\" when the root is known and the code is a braced GUID; '' otherwise, so
// that a missing or malformed code never leads to the cache root itself.
std::string CacheFolderOf(std::string_view root, std::string_view code);
// Whether the engine cache is kept compressed (QARN_COMPRESS_INSTALLER_CACHE).
bool CompressInstallerCache(const EngineState& state);
// The per-user root when the state file of this revision (StateRevisionCode) exists there, else
// the all-users root.
std::string StateLookupRoot(IHost& host, const EngineState& state, std::string_view packagePath);
// Program files for an administrator, else the parent of the user's documents folder; with
// trailing backslash.
std::string GetDefaultProgramFolder(IHost& host);

// The state file's lines from the current lists and variables. Entries that one line cannot
// hold (a line break, or a list entry that reads as the "$" separator) are left out, and every
// line break left in a value is written as "$NEWLINE$", so the file always reads back in step.
winlib::TStringList StateFileLines(const EngineState& state, std::string_view dataDirLine);
// Loads a state file's lines into the lists and variables: appended in normal mode; in
// selections-only mode the selections of equally named components change and the deleted,
// hidden and locked lists are replaced.
void LoadStateLines(EngineState& state, const winlib::TStringList& lines, bool selectionsOnly, bool skipSizes);
// The variable part of an existing state file replaced by the current persistent variables;
// the old file unchanged when it is incomplete (fewer than six "$" lines or than four lines
// after the sixth).
winlib::TStringList StateFileWithCurrentVariables(const EngineState& state, const winlib::TStringList& old);

// Nothing when the file does not exist or cannot be read.
void LoadStateFile(IHost& host, EngineState& state, std::string_view file, bool selectionsOnly, bool skipSizes);
// full: the whole state (an empty data folder line for a selections file); else only the
// variable part of an existing file. A file that cannot be written is skipped.
void SaveStateFile(IHost& host, const EngineState& state, std::string_view file, bool selectionsFile, bool full);
// The variable part of a state file already read as `old` written back when it changed.
void SaveStateVariables(IHost& host, const EngineState& state, std::string_view file, const winlib::TStringList& old);

// Runs inside the interpreter with its package path; defines the bootstrap variables.
void BootStrap(IHost& host, EngineState& state, std::string_view packagePath);
// Interpreter start, after BootStrap, when a ".msp" lies beside the package: the installed
// instance's state, sizes and ".par" lines are taken over.
void TakeOverPatchedInstance(IHost& host, EngineState& state, std::string_view packagePath);
// The installed ".lan" file of this instance; '' when there is none.
std::string InstalledLanguageFile(IHost& host, const EngineState& state, std::string_view packagePath);
// End of a run (unless StateSaveSuppressed): the state's variable part, or all of it after a
// successful "Apply Changes".
void SaveInstalledState(IHost& host, const EngineState& state, std::string_view packagePath);

}  // namespace pkw
