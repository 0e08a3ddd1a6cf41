#pragma once
// The engine's state in one place: the script model the host reads from the setup program,
// the product's identity, the run's folders, flags and lists, the component model, the
// translations, the recorded installer actions, what statements keep and the message table.
// The program's entry owns it and hands it to the run, which hands it on; resetting it is one
// assignment (ResetEngineState), by start-up and every test fixture alike. The variable store
// and the message table are part of it: worker threads share them under their own locks, and
// assigning the state copies their entries, not the locks.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/component_state.h"
#include "core/message_state.h"
#include "core/statement.h"
#include "core/variable_manager.h"
#include "portable/string_list.h"

namespace pkw {

// A value that worker threads read while the main thread writes it; copied by value, so that
// the state that holds it can be reset by assignment.
template <class T>
class SharedValue {
 public:
  SharedValue(T value = T()) : value_(value) {}  // NOLINT: converts from T like the value it is
  SharedValue(const SharedValue& other) : value_(other.value_.load()) {}
  SharedValue& operator=(const SharedValue& other) {
    value_ = other.value_.load();
    return *this;
  }
  SharedValue& operator=(T value) {
    value_ = value;
    return *this;
  }
  operator T() const { return value_.load(); }  // NOLINT: reads like the value it is

 private:
  std::atomic<T> value_;
};
using SharedFlag = SharedValue<bool>;

// Where the setup's installation data lies (the install script's media mode; any other number
// read from a script is kept as it is and treated like LocalFolder).
enum class Media : int32_t {
  LocalFolder = 0,       // beside the setup program
  SelfExtracting = 1,    // beside the setup program, unpacked from its one file
  Web = 2,               // web media blocks fetched into the engine cache, which is the data folder
  InstalledSources = 3,  // the installed instance's: its revision, uninstall link and sources first
};

// The install script as the host reads it from the setup program: the statements, addressed
// by statement index k (counted from 0; users see k + 1), and the script's build-time tables.
// Filled once at start-up; the statements only read it.
struct ScriptModel {
  std::vector<Statement> statements;
  winlib::TStringList PluginCommands;
  // Pairs: eight hexadecimal digits, then the statement index k as decimal text.
  winlib::THashedStringList CommandHeaders;
  // Pairs: a name without marks, then its value; referred to as #NAME#.
  winlib::THashedStringList CompilerVariables;
  winlib::THashedStringList WebMediaFiles;
  winlib::TStringList WebMediaPasswords;

  std::string ArpPublisher;
  std::string ArpContact;
  std::string ArpHelpLink;
  std::string ArpUpdateInfo;
  std::string ArpComments;
  std::string ProductVersion;
  Media MediaMode = Media::LocalFolder;
  bool ShowLanguageDialog = false;
  std::string DefaultLanguage;

  int Count() const { return static_cast<int>(statements.size()); }
  const std::string& Command(int k) const { return statements[static_cast<size_t>(k)].command; }
  bool Disabled(int k) const { return statements[static_cast<size_t>(k)].disabled; }
  // Parameter n of statement k.
  const std::string& Param(int k, int n) const { return statements[static_cast<size_t>(k)].Param(n); }
};

// The product this run installs: the script's codes and title, which the bootstrap replaces
// when the run becomes a new instance of an installed product.
struct ProductIdentity {
  std::string ProductCode;
  std::string ProductTitle;
  std::string RevisionCode;
  // The product code as the setup program's install script gave it.
  std::string OverlayProductCode;
  // Media mode 3: the installed instance's revision code.
  std::string InstalledRevisionCode;
};

// Folders and files of the run; folders with a trailing backslash ('' when unknown).
struct SetupPaths {
  // The unpacked support folder; set by the host.
  std::string SupportDir;
  std::string SetupTempDir;               // the setup's temporary folder
  std::string SetupDataDir;               // data folder of the installation sources
  std::string MediaRootDir;               // where local media blocks lie
  std::string LocalDataDir;               // media mode 2: the data folder beside the setup program
  std::string LastDataDir;                // media mode 2: where blocks were last placed
  std::string InstalledSetupDir;          // setup program folder of the installed instance
  std::string InstalledSetupDirOverride;  // "/p=": replaces the folder found in the registry
  // The package the installer preparation changed for a new instance; '' otherwise.
  std::string InstancePackagePath;
  std::string SetupProgramDir;
  std::string LogFileName;
  std::string SfxPackagePath;
  std::string GpoPackagePath;
};

// How the run goes: its switches, the command line's values, labels, the state save and the
// exit code.
struct RunState {
  // Silent run: no window, no message box; command-line values keep their values.
  SharedFlag SilentMode;
  // "s" or "qn" was on the command line: the run stays silent whatever the variable SILENT says.
  bool SilentSwitch = false;
  // While set, a statement without a command header reads as '' instead of failing.
  SharedFlag QuietHeaderLookup;
  std::string CommandLineTail;
  // NAME, VALUE, NAME, VALUE ... from name=value arguments, names upper case.
  winlib::TStringList CommandLineOverrides;
  winlib::TStringList PersistentVariables;
  winlib::TStringList ScriptLabels;
  winlib::TStringList RejectedLocalArchives;
  // Names of variables that held a password given to "Run Program As": their values stay out
  // of the setup log and the installer's log, as MSIHIDDENPROPERTIES' names do.
  winlib::TStringList SecretVariableNames;
  bool StateSaveSuppressed = false;
  bool FullStateWritten = false;
  // The exit code the setup process ends with: 0 at the start of a run, set by "Terminate
  // with Exit Code".
  int ProcessExitCode = 0;
};

// The script's translations and the language the run speaks.
struct TranslationState {
  winlib::THashedStringList TranslationMap;
  winlib::THashedStringList TranslationTexts;
  winlib::THashedStringList TranslationOriginals;
  winlib::THashedStringList TranslationKeys;
  // Read by worker threads too: only under the language code's lock.
  std::string ActiveLanguage;
  std::string LastLoadedLanguage = "ZILCH";  // no language loaded yet
};

// Installer properties recorded by the action statements, and what the installer preparation
// decided about the package.
struct RecordedState {
  // The ".par" lines: a name line, then its value line.
  winlib::TStringList ParLines;
  // Properties queued for the package, parallel lists.
  winlib::TStringList PropertyQueueNames;
  winlib::TStringList PropertyQueueValues;
  // "Win32" unless the script set 64-bit mode.
  std::string PackagePlatformMode = "Win32";
  // The registry view of the installed state's keys: 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY.
  unsigned RegistryViewFlag = 0;
  bool NewInstanceTransform = false;
  bool ComponentIdsRegenerated = false;
  winlib::TStringList AdvertisedShortcutEdits;
  winlib::TStringList AdvertisedFileTypeEdits;
};

// What statements keep from one statement to the next.
struct StatementMemory {
  // The random numbers of "Mathematics": multiplier, increment, current value.
  struct MathRandom {
    int32_t multiplier = 0;
    int32_t increment = 0;
    int32_t current = 0;
  } mathRandom;
  // A word the plug-ins may keep a value in from one call to the next.
  int32_t pluginData = 0;
  // "Find All Files"' cyclic search progress 0..100, kept from search to search; moved on by
  // the search thread.
  SharedValue<int> findProgress;
};

struct EngineState {
  // The script's variables: names not case-sensitive, reads locked too.
  TVariableManager variables{false, true};
  ScriptModel script;
  ProductIdentity product;
  SetupPaths paths;
  RunState run;
  ComponentState components;
  TranslationState translations;
  RecordedState recorded;
  StatementMemory memory;
  // Read by worker threads too, through its own lock.
  MessageState messages;
  // Nesting of InitializeScriptExec/FinalizeScriptExec.
  int startCount = 0;
};

// Back to a fresh engine: the state assigned anew, its variable store emptied with it.
void ResetEngineState(EngineState& state);

// Starts the engine with a fresh state. Only the first of nested start-ups acts, and only the
// last close-down, which resets the state again.
void InitializeScriptExec(EngineState& state);
void FinalizeScriptExec(EngineState& state);

}  // namespace pkw
