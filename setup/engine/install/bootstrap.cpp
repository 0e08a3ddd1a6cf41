// The state steps of a run: the bootstrap that finds the installed instance, the patch
// take-over and the installed language at the interpreter's start, and the save at its end.
#include <array>
#include <exception>
#include <string>
#include <vector>

#include "install/apply_changes.h"
#include "install/components.h"
#include "core/engine_state.h"
#include "core/guid_text.h"
#include "seams/host.h"
#include "install/installed_state.h"
#include "core/path_text.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "core/variables.h"

namespace pkw {

namespace {

constexpr std::string_view kBootstrapContext = "Bootstrap";

std::string LineOf(const winlib::TStringList& lines, int k) { return k < lines.Count() ? lines[k] : std::string(); }

bool ReadTextLines(IFiles& files, std::string_view path, winlib::TStringList& lines) {
  return !path.empty() && files.ReadLines(path, lines);
}

bool HasExtension(std::string_view name, std::string_view ext) {
  return name.size() >= ext.size() && winlib::AnsiSameText(name.substr(name.size() - ext.size()), ext);
}

// A string value of the installed state's keys before any statement has run: in the run's
// view, else in either explicit view. A run that set 64-bit mode wrote its keys in the 64-bit
// view, which a new run does not read until its own script sets that mode again. Raises what
// the registry raises.
bool ReadStateKeyString(IRegistry& registry, RegistryRoot root, const std::string& key, std::string_view valueName,
                        std::string& value) {
  if (registry.ReadRegistryString(root, key, valueName, value)) return true;
  for (const unsigned view : {kKeyWow64_64Key, kKeyWow64_32Key})
    if (ReadRegistryText(registry, root, key, valueName, view, value)) return true;
  return false;
}

// The installed product's package code equals RevisionCode; false when it cannot be read.
bool SamePackageInstalled(IInstallSystem& system, const EngineState& state) {
  const std::string installed = system.InstalledPackageCode(state.product.ProductCode);
  return !installed.empty() && winlib::AnsiSameText(installed, state.product.RevisionCode);
}

// The previous instance's cache folder as the registry records it; '' when unknown.
std::string PreviousInstanceFolder(IRegistry& registry, const EngineState& state) {
  if (!IsBracedGuid(state.product.ProductCode)) return std::string();
  const std::string key = IdentCacheKey(state.product.ProductCode);
  std::string folder;
  try {
    if (!ReadStateKeyString(registry, RegistryRoot::LocalMachine, key, "", folder)) {
      folder.clear();
      if (!ReadStateKeyString(registry, RegistryRoot::CurrentUser, key, "", folder)) folder.clear();
    }
  } catch (const std::exception&) {
    folder.clear();
  }
  return folder;
}

// The previous instance's state file: the only "*.dat" besides "instance.dat", else the first
// that has the setup program, resources, package and ".par" of its name beside it.
std::string PreviousInstanceStateFile(IHost& host, const EngineState& state) {
  IFiles& files = host.Files();
  std::string folder = PreviousInstanceFolder(host.Registry(), state);
  if (folder.empty() || !files.FolderExists(folder)) return std::string();
  folder = IncludeBackslash(folder);
  std::vector<std::string> candidates;
  for (const std::string& name : files.ListFiles(folder + "*.dat"))
    if (HasExtension(name, ".dat") && !winlib::AnsiSameText(name, kInstanceFileName)) candidates.push_back(name);
  if (candidates.size() == 1) return folder + candidates.front();

  static constexpr std::array<std::string_view, 4> kCompanions{".exe", ".res", ".msi", ".par"};
  for (const std::string& name : candidates) {
    const std::string stem = folder + ExtractFileTitle(name);
    bool complete = true;
    for (std::string_view ext : kCompanions) complete = complete && files.FileExists(stem + std::string(ext));
    if (complete) return folder + name;
  }
  return std::string();
}

// The cache folder that holds this run's state: under the state lookup root, named by
// StateRevisionCode; '' without a proper code.
std::string RunStateFolder(IHost& host, const EngineState& state, std::string_view packagePath) {
  return CacheFolderOf(StateLookupRoot(host, state, packagePath), StateRevisionCode(state));
}

void LoadParLines(IFiles& files, EngineState& state, std::string_view file) {
  winlib::TStringList lines;
  if (ReadTextLines(files, file, lines)) state.recorded.ParLines = lines;
}

// Run from an engine cache: the product the instance file there names. False when there is none.
bool TakeCachedIdentity(IHost& host, EngineState& state, const std::string& programDir) {
  winlib::TStringList identity;
  if (!host.Files().ReadLines(programDir + std::string(kInstanceFileName), identity)) return false;
  state.product.ProductCode = LineOf(identity, 0);
  state.product.RevisionCode = LineOf(identity, 1);
  state.product.ProductTitle = LineOf(identity, 2);
  return true;
}

// The engine cache of this revision and the data folder, which web media moves into that cache.
void DefineCacheFolders(EngineState& state, const std::string& program, const std::string& allUsersRoot) {
  const std::string cache = allUsersRoot + state.product.RevisionCode + "\\";
  DefineVariable(state, "UNINSTALLLINK", cache + std::string(ExtractFileNamePart(program)), kBootstrapContext);
  DefineVariable(state, "ENGINECACHE", cache, kBootstrapContext);

  state.paths.MediaRootDir = state.paths.SetupDataDir;
  if (state.script.MediaMode == Media::Web) {
    state.paths.LocalDataDir = IncludeBackslash(ExtractFolderPart(program)) + "data\\";
    // The data folder moves into the instance's cache folder, which needs a proper code.
    if (std::string folder = CacheFolderOf(allUsersRoot, state.product.RevisionCode); !folder.empty()) {
      state.paths.SetupDataDir = folder;
      state.paths.MediaRootDir = folder;
    }
  }
  DefineVariable(state, "DATADIR", state.paths.SetupDataDir, kBootstrapContext);
}

// NEEDSUPGRADE and MAINTENANCE from what the installer knows of the product; true when the
// choices of the previous instance are to be loaded (an upgrade that asks for its old data).
bool DefineInstalledState(IInstallSystem& system, EngineState& state) {
  // One answer from the installer serves both questions; an error counts as not installed.
  bool installed = false;
  try {
    installed = system.QueryProductState(state.product.ProductCode) == kInstallStateDefault;
  } catch (const std::exception&) {
    installed = false;
  }
  std::string needsUpgrade = "FALSE";
  try {
    if (installed && !SamePackageInstalled(system, state)) needsUpgrade = "TRUE";
  } catch (const std::exception&) {
    needsUpgrade = "FALSE";
  }
  DefineVariable(state, "NEEDSUPGRADE", needsUpgrade, kBootstrapContext);

  std::string maintenance = "FALSE";
  bool loadPrevious = false;
  try {
    if (GetVariable(state, "NEEDSUPGRADE") == "FALSE") {
      if (installed) maintenance = "TRUE";
    } else {
      loadPrevious = ExpandCompilerVariables(state.script, "#LOADOLDDATA#") == "TRUE";
    }
  } catch (const std::exception&) {
    maintenance = "FALSE";
  }
  DefineVariable(state, "MAINTENANCE", maintenance, kBootstrapContext);
  return loadPrevious;
}

// Maintenance: the installed choices, their size and the recorded properties ('' files: none).
void LoadInstalledChoices(IHost& host, EngineState& state, const std::string& stateFile, const std::string& parFile) {
  if (!stateFile.empty()) LoadStateFile(host, state, stateFile, false, false);
  state.components.InstalledSize = GetSelectedSize(state.components);
  if (!parFile.empty()) LoadParLines(host.Files(), state, parFile);
}

// A first install: the predefined component and the default folders, then a state of this
// revision without an installed product (left by an advertise). The predefined component's
// size is the one the script's size section gives (the builder writes the package's files
// there).
void StartFreshChoices(IHost& host, EngineState& state, const std::string& stateFile,
                       const std::string& defaultTargetDir, bool allUsers) {
  ClearComponents(state.components);
  DefineComponent(state.components, kPredefinedComponent, "", true);
  state.components.InstalledSize = 0;
  state.recorded.ParLines.Clear();
  DefineVariable(state, "TARGETDIR", defaultTargetDir, kBootstrapContext);
  DefineVariable(state, "STARTMENU", state.product.ProductTitle, kBootstrapContext);
  DefineVariable(state, "ALLUSERS", BoolToText(allUsers), kBootstrapContext);
  if (!stateFile.empty()) LoadStateFile(host, state, stateFile, false, false);
}

}  // namespace

void BootStrap(IHost& host, EngineState& state, std::string_view packagePath) {
  const std::string program = host.ProgramPath();
  const std::string setupName = SetupNameOf(packagePath);
  const bool allUsers = host.SystemInfo().MayInstallForAllUsers();

  const bool fromCache = TakeCachedIdentity(host, state, std::string(ExtractFolderPart(program)));
  DefineVariable(state, "PRODUCTCODE", state.product.ProductCode, kBootstrapContext);
  DefineVariable(state, "REVISIONCODE", state.product.RevisionCode, kBootstrapContext);
  const std::string defaultTargetDir = GetDefaultProgramFolder(host) + state.product.ProductTitle + "\\";
  DefineCacheFolders(state, program, GetEngineCacheRoot(host.SystemProbes(), allUsers));
  const bool loadPrevious = DefineInstalledState(host.InstallSystem(), state);

  state.components.InstalledSize = 0;
  const std::string stateFolder = CacheFolderOf(StateLookupRoot(host, state, packagePath), state.product.RevisionCode);
  const std::string stateFile = stateFolder.empty() ? std::string() : stateFolder + setupName + ".dat";
  const std::string parFile = stateFolder.empty() ? std::string() : stateFolder + setupName + ".par";
  if (TextToBool(GetVariable(state, "MAINTENANCE")))
    LoadInstalledChoices(host, state, stateFile, parFile);
  else
    StartFreshChoices(host, state, stateFile, defaultTargetDir, allUsers);

  if (loadPrevious) {
    if (std::string file = PreviousInstanceStateFile(host, state); !file.empty())
      LoadStateFile(host, state, file, false, true);
  }

  const bool newInstance =
      !fromCache && (TextToBool(GetVariable(state, "MAINTENANCE")) || TextToBool(GetVariable(state, "NEEDSUPGRADE")));
  DefineVariable(state, "NEWINSTANCE", BoolToText(newInstance), kContextInitialization);
}

void TakeOverPatchedInstance(IHost& host, EngineState& state, std::string_view packagePath) {
  IRegistry& registry = host.Registry();
  const std::string kept = state.product.RevisionCode;
  try {
    state.product.RevisionCode.clear();
    std::string command;
    if (const std::string title = GetVariable(state, "TITLE"); !title.empty()) {
      const std::string key = UninstallKey(title);
      try {
        if (!ReadStateKeyString(registry, RegistryRoot::CurrentUser, key, "UninstallString", command) ||
            command.empty()) {
          command.clear();
          if (!ReadStateKeyString(registry, RegistryRoot::LocalMachine, key, "UninstallString", command))
            command.clear();
        }
      } catch (const std::exception&) {
        command.clear();
      }
    }
    state.product.RevisionCode = std::string(ExtractFileNamePart(ExcludeBackslash(FolderOfUninstallString(command))));
    state.product.InstalledRevisionCode = state.product.RevisionCode;
    const std::string folder = CacheFolderOf(StateLookupRoot(host, state, packagePath), state.product.RevisionCode);
    if (!folder.empty()) {
      const std::string setupName = SetupNameOf(packagePath);
      LoadStateFile(host, state, folder + setupName + ".dat", false, false);
      state.components.InstalledSize += GetSelectedSize(state.components);
      LoadParLines(host.Files(), state, folder + setupName + ".par");
    }
  } catch (...) {
    state.product.RevisionCode = kept;
    throw;
  }
  state.product.RevisionCode = kept;
}

std::string InstalledLanguageFile(IHost& host, const EngineState& state, std::string_view packagePath) {
  const std::string folder = RunStateFolder(host, state, packagePath);
  return folder.empty() ? std::string() : folder + SetupNameOf(packagePath) + ".lan";
}

void SaveInstalledState(IHost& host, const EngineState& state, std::string_view packagePath) {
  IFiles& files = host.Files();
  const std::string folder = RunStateFolder(host, state, packagePath);
  if (folder.empty()) return;
  const bool compressed = CompressInstallerCache(state);
  if (files.FolderExists(folder)) {
    files.SetHidden(folder);
    files.CompressPath(folder, compressed);
  }
  if (state.run.PersistentVariables.Count() == 0) return;
  const std::string file = folder + SetupNameOf(packagePath) + ".dat";
  // Only the variable part of an existing state is saved then: no folder is made for nothing.
  winlib::TStringList existing;
  if (!state.run.FullStateWritten && !files.ReadLines(file, existing)) return;
  if (!files.ForceFolders(folder)) return;
  files.CompressPath(folder, compressed);
  if (state.run.FullStateWritten)
    SaveStateFile(host, state, file, false, true);
  else
    SaveStateVariables(host, state, file, existing);
}

}  // namespace pkw
