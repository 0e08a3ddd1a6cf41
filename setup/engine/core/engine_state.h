#pragma once
// Engine-wide values and lists, made once when the engine starts and kept for the process.
// The host fills its own part at start-up; the rest belongs to the engine's statements.
#include <atomic>
#include <string>

#include "portable/string_list.h"
#include "core/variable_manager.h"

namespace pkw {

// The one variable store: names not case-sensitive, reads locked too.
extern TVariableManager ScriptVariables;

// Silent run: no window, no message box; command-line values keep their values.
extern std::atomic<bool> SilentMode;
extern std::string LogFileName;
extern std::string CommandLineTail;
extern std::string SfxPackagePath;
extern std::string GpoPackagePath;
// The unpacked support folder, with a trailing backslash; set by the host.
extern std::string SupportDir;

// Folders of the installation, each with a trailing backslash ('' when unknown).
extern std::string SetupTempDir;   // the setup's temporary folder
extern std::string SetupDataDir;   // data folder of the installation sources
extern std::string MediaRootDir;   // where local media blocks lie
extern std::string LocalDataDir;   // media mode 2: the data folder beside the setup program
extern std::string InstalledSetupDir;          // setup program folder of the installed instance
extern std::string InstalledSetupDirOverride;  // "/p=": replaces the folder found in the registry
// Media mode 3: the installed instance's revision code.
extern std::string InstalledRevisionCode;
// The package the installer preparation changed for a new instance; '' otherwise.
extern std::string InstancePackagePath;

// NAME, VALUE, NAME, VALUE ... from name=value arguments, names upper case.
extern winlib::TStringList CommandLineOverrides;

extern winlib::TStringList PersistentVariables;
extern winlib::TStringList ScriptLabels;
extern winlib::TStringList ComponentNames;
extern winlib::TStringList ComponentSelected;
extern winlib::TStringList ComponentDescriptions;
extern winlib::TStringList ComponentSizes;
extern winlib::TStringList DeletedComponents;
extern winlib::TStringList LockedComponents;
extern winlib::TStringList HiddenComponents;
extern winlib::TStringList RejectedLocalArchives;
extern winlib::THashedStringList TranslationMap;
extern winlib::THashedStringList TranslationTexts;
extern winlib::THashedStringList TranslationOriginals;
extern winlib::THashedStringList TranslationKeys;
extern winlib::TStringList AdvertisedShortcutEdits;
extern winlib::TStringList AdvertisedFileTypeEdits;

// Starts the engine: empties the store and every list above and the build-time tables of the
// script model (CommandHeaders, CompilerVariables, WebMediaFiles, WebMediaPasswords). Only the
// first of nested start-ups acts, and only the last close-down.
void InitializeScriptExec();
void FinalizeScriptExec();

}  // namespace pkw
