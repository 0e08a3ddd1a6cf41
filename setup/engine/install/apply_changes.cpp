/*
 * Runs the "Apply Changes" and "Apply Patch" statements through one TApply per statement. It finds
 * the installed setup folder, makes sure the setup sources can be reached (asking the user for a
 * folder when they are needed), builds the installer request and runs the Windows Installer
 * through the host's install system. The result is reported in the statement's result variable.
 * After a successful install, remove or advertise run (never a patch), it writes or removes the
 * engine cache folder with its state files and the uninstall and ident-cache registry entries. All
 * file, registry and installer work goes through the host's interfaces.
 */
#include "install/apply_changes.h"

#include <exception>
#include <string>

#include "core/engine_state.h"
#include "core/guid_text.h"
#include "core/registry_guard.h"
#include "seams/host.h"
#include "install/installed_state.h"
#include "install/installer_request.h"
#include "messages/language_names.h"
#include "messages/language_select.h"
#include "messages/messages.h"
#include "core/path_text.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

// Removes the first quote and everything from the second quote on. For "C:\S\setup.exe"
// REMOVE=TRUE this leaves C:\S\setup.exe, whose folder part is returned ending in a backslash.
// Without quotes, any arguments stay part of the path.
std::string FolderOfUninstallString(std::string_view uninstallString) {
  std::string program(uninstallString);
  if (size_t open = program.find('"'); open != std::string::npos) {
    program.erase(open, 1);
    if (size_t close = program.find('"', open); close != std::string::npos) program.erase(close);
  }
  return IncludeBackslash(ExtractFolderPart(program));
}

std::string PatchPathOf(std::string_view packagePath) { return ChangeFileExt(packagePath, ".msp"); }

// Any code other than the three named ones, failures included, reads as "ERROR".
std::string InstallerResultText(int result) {
  switch (result) {
    case kInstallerCancelled:
      return "CANCEL";
    case kInstallerComplete:
      return "COMPLETE";
    case kInstallerRebootNeeded:
      return "REBOOT";
    default:
      return "ERROR";
  }
}

namespace {

// The sources-not-found report is written under this context by both statements.
constexpr std::string_view kApplyChangesContext = "Apply Changes Action";
// Folders "~0", "~1" ... tried for a cache folder that is still in use after a remove.
constexpr int kMaxParkingFolders = 1000;

enum class ApplyMode { Install, Remove, Advertise, Patch };

// Only "TRUE" or "-1" chooses the machine hive. An ALLUSERS of "1" or empty reads as false and
// gives the user's hive.
RegistryRoot InstanceRoot(const EngineState& state) {
  return TextToBool(GetVariable(state, "ALLUSERS")) ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
}

// A title that names one key below Uninstall: never the Uninstall key itself or a path.
bool IsUsableTitle(std::string_view title) {
  if (title.find('\\') != std::string_view::npos) return false;
  // Returns true at the first character above a space, so an empty title, or one made only of
  // blanks and control characters, is refused.
  for (char c : title)
    if (static_cast<unsigned char>(c) > ' ') return true;
  return false;
}

// Accepts a drive root such as "C:\" or a UNC start. A relative root yields no cache folder, so
// nothing is kept.
bool IsAbsoluteFolder(std::string_view path) {
  return (path.size() >= 3 && path[1] == ':' && path[2] == '\\') || path.starts_with("\\\\");
}

}  // namespace

void FindInstalledSetupDir(EngineState& state, IRegistry& registry) {
  // Cleared first, so a value from an earlier statement never outlives a missing or unreadable
  // registry entry.
  state.paths.InstalledSetupDir.clear();
  const std::string title = GetVariable(state, "TITLE");
  if (IsUsableTitle(title)) {
    try {
      std::string value;
      if (registry.ReadRegistryString(InstanceRoot(state), UninstallKey(title), "UninstallString", value))
        state.paths.InstalledSetupDir = FolderOfUninstallString(value);
    } catch (const std::exception&) {
      state.paths.InstalledSetupDir.clear();
    }
  }
  // A set override wins over whatever the registry gave.
  if (!state.paths.InstalledSetupDirOverride.empty())
    state.paths.InstalledSetupDir = IncludeBackslash(state.paths.InstalledSetupDirOverride);
}

// The code is appended straight to the folder, so the folder must end in a backslash. An empty
// folder or an empty code gives false without any file check.
bool HoldsSetupIdentity(IHost& host, const EngineState& state, std::string_view folder) {
  return !folder.empty() && !state.product.OverlayProductCode.empty() &&
         host.Files().FileExists(std::string(folder) + state.product.OverlayProductCode);
}

namespace {

class TApply {
 public:
  // The context, result-variable name and mode are fixed once here. Apply Patch reads its own
  // result parameter and never reads the Install or Remove parameters.
  TApply(TScriptRun& run, bool patch)
      : run_(run),
        host_(run.host),
        system_(run.host.InstallSystem()),
        files_(run.host.Files()),
        registry_(run.host.Registry()),
        context_(ActionContext(run)),
        resultVariable_(run.Param(patch ? kApplyPatchResultVariable : kApplyChangesResultVariable)),
        mode_(patch ? ApplyMode::Patch : ModeOf(run)) {}

  void Run() {
    FindInstalledSetupDir(run_.state, registry_);
    // When the sources can't be found, nothing is run: LASTERROR gets the message and the result
    // is "CANCEL".
    if (!LocateSources()) {
      DefineVariable(run_.state, "LASTERROR", run_.state.messages.Text(kMessageSourcesNotFound), kApplyChangesContext);
      // Here alone a result variable written as a $NAME$ reference names NAME.
      const std::string name = StripVariableMarks(resultVariable_);
      WriteResultVariable(run_.state, name.empty() ? resultVariable_ : name, InstallerResultText(kInstallerCancelled),
                          context_);
      return;
    }
    // A failed web-media preparation returns without writing any result variable.
    if (run_.script.MediaMode == Media::Web && !PrepareWebMediaForRun(run_, "OFFLINE\\")) return;
    RecordProperty(run_.state, "MSINTEMP", run_.state.paths.SetupTempDir);

    std::string errorText;
    const int result = system_.RunWindowsInstaller(Request(), errorText);
    if (!errorText.empty()) DefineVariable(run_.state, "LASTERROR", errorText, context_);
    // Without a result variable, neither REBOOTCOMPUTER nor the result is written. LASTERROR above
    // is set regardless.
    if (!resultVariable_.empty()) {
      if (result == kInstallerRebootNeeded) DefineVariable(run_.state, "REBOOTCOMPUTER", "TRUE", context_);
      WriteResultVariable(run_.state, resultVariable_, InstallerResultText(result), context_);
    }
    // A patch never touches the cache or the registry. The other modes go on only for COMPLETE or
    // REBOOT.
    if (mode_ == ApplyMode::Patch || (result != kInstallerComplete && result != kInstallerRebootNeeded)) return;
    KeepInstalledState();
  }

 private:
  static ApplyMode ModeOf(const TScriptRun& run) {
    // Install wins when both Install and Remove are true; neither gives Advertise.
    if (TextToBool(run.Param(kApplyChangesInstall))) return ApplyMode::Install;
    return TextToBool(run.Param(kApplyChangesRemove)) ? ApplyMode::Remove : ApplyMode::Advertise;
  }

  bool HasIdentity(std::string_view folder) const { return HoldsSetupIdentity(host_, run_.state, folder); }

  // False when the sources are needed and could not be found.
  bool LocateSources() {
    // With installed sources, the data folder takes over only when the installed folder lacks the
    // identity file and the data folder holds it.
    if (run_.script.MediaMode == Media::InstalledSources) {
      if (!HasIdentity(run_.state.paths.InstalledSetupDir) && HasIdentity(run_.state.paths.SetupDataDir))
        run_.state.paths.InstalledSetupDir = run_.state.paths.SetupDataDir;
      if (HasIdentity(run_.state.paths.InstalledSetupDir)) return true;
    } else if (HasIdentity(run_.state.paths.SetupDataDir)) {
      return true;
    }
    // Only a patch, or an install while MAINTENANCE is true, needs the sources. Every other run,
    // and any web-media run, goes on without them.
    const bool patch = mode_ == ApplyMode::Patch;
    const bool maintenanceInstall = mode_ == ApplyMode::Install && TextToBool(GetVariable(run_.state, "MAINTENANCE"));
    if (!patch && !maintenanceInstall) return true;
    if (run_.script.MediaMode == Media::Web) return true;
    // Silent mode never asks and fails at once. Otherwise the user is asked again until they
    // cancel or pick a folder that holds the identity file.
    while (!run_.state.run.SilentMode) {
      std::string folder;
      if (!host_.Dialogs().BrowseForFolder(host_.Dialogs().ActiveWindowHandle(),
                                           run_.state.messages.Text(kMessageLocateSources), folder))
        break;
      folder = IncludeBackslash(folder);
      if (!HasIdentity(folder)) folder += "data\\";
      if (HasIdentity(folder)) {
        run_.state.paths.SetupDataDir = folder;
        run_.state.paths.MediaRootDir = run_.state.paths.SetupDataDir;
        return true;
      }
    }
    return false;
  }

  InstallerRunRequest Request() {
    InstallerRunRequest request;
    if (mode_ == ApplyMode::Patch) {
      // A patch treats the data folder as the installed setup folder.
      run_.state.paths.InstalledSetupDir = run_.state.paths.SetupDataDir;
      request.applyPatch = true;
      request.packagePath = PatchPathOf(run_.packagePath);
    } else {
      const std::string language = ActiveLanguage(run_.state);
      // The language property and the shortcut and ProgId edits are made only when a language is
      // active.
      if (!language.empty()) {
        RecordMsiProperty(run_.state, "ProductLanguage", LanguageNameToLCID(language));
        system_.UpdateShortcutTable(run_.packagePath, run_.state.recorded.AdvertisedShortcutEdits);
        system_.UpdateProgIdTable(run_.packagePath, run_.state.recorded.AdvertisedFileTypeEdits);
      }
      request.packagePath = run_.packagePath;
      request.dialogFile = DialogFilePath(run_.state.paths, run_.Param(kApplyChangesProgressDialog));
      request.install = mode_ != ApplyMode::Remove;
      request.advertise = mode_ == ApplyMode::Advertise;
    }
    // Taken after the edits above: the patch source folder and the language's property line.
    AddInstallerRunData(run_.state, request);
    return request;
  }

  // The cache folder, state files and registry entries after a successful run.
  void KeepInstalledState() {
    // The root depends on ALLUSERS as read by TextToBool, just as the hive does in InstanceRoot.
    const std::string root = GetEngineCacheRoot(host_.SystemProbes(), TextToBool(GetVariable(run_.state, "ALLUSERS")));
    // Only <root><GUID>\ is ever created or emptied here.
    const std::string cache =
        IsAbsoluteFolder(root) ? CacheFolderOf(root, run_.state.product.RevisionCode) : std::string();
    if (cache.empty())
      host_.Log("    Engine cache not kept: no cache folder for revision code \"" + run_.state.product.RevisionCode +
                "\"");
    if (!cache.empty()) {
      // A later installer run tells an advertised instance by this folder.
      const std::string marker = cache + "__ad";
      // Advertise creates the marker; any other mode removes it if it is empty.
      if (mode_ == ApplyMode::Advertise) {
        files_.ForceFolders(marker);
        files_.CompressPath(marker, CompressInstallerCache(run_.state));
      } else {
        files_.RemoveEmptyFolder(marker);
      }
      if (mode_ == ApplyMode::Remove)
        RemoveCache(root, cache);
      else
        WriteCache(cache);
    }
    // This runs even without a cache folder: Remove suppresses the later state save and deletes
    // the registry entries.
    if (mode_ == ApplyMode::Remove) {
      run_.state.run.StateSaveSuppressed = true;
      DeleteRegistryEntries();
    }
  }

  std::string ProgramName() { return std::string(ExtractFileNamePart(host_.ProgramPath())); }

  // A failed copy is passed over; a file is never copied onto itself (a run from the cache).
  void CopyInto(const std::string& from, const std::string& to) {
    if (!winlib::AnsiSameText(from, to)) files_.CopyFileOver(from, to);
  }

  void WriteCache(const std::string& cache) {
    files_.ForceFolders(cache);
    files_.CompressPath(cache, CompressInstallerCache(run_.state));
    // For web media, an empty file named after the braced product code is written into the cache;
    // RemoveCache deletes it.
    if (run_.script.MediaMode == Media::Web && IsBracedGuid(run_.state.product.ProductCode))
      files_.WriteLines(cache + run_.state.product.ProductCode, winlib::TStringList());

    const std::string program = host_.ProgramPath();
    const std::string programName = ProgramName();
    const std::string setupDir = IncludeBackslash(ExtractFolderPart(program));
    const std::string setupName = SetupNameOf(run_.packagePath);
    CopyInto(program, cache + programName);
    // The package comes from InstancePackagePath when set, else from the program's folder, and is
    // always stored as <setup name>.msi.
    CopyInto(run_.state.paths.InstancePackagePath.empty() ? setupDir + setupName + ".msi"
                                                          : run_.state.paths.InstancePackagePath,
             cache + setupName + ".msi");
    for (const std::string& name : {setupName + ".res", std::string("pkw.lib"), std::string("setup.bmp")})
      CopyInto(setupDir + name, cache + name);

    SaveStateFile(host_, run_.state, cache + setupName + ".dat", false, true);
    files_.WriteLines(cache + setupName + ".par", run_.state.recorded.ParLines);
    const std::string language = ActiveLanguage(run_.state);
    if (!language.empty())
      files_.WriteLines(cache + setupName + ".lan", winlib::TStringList{language});
    else
      files_.RemoveFile(cache + setupName + ".lan");
    // Set only after the state, parameter and language files have been written.
    run_.state.run.FullStateWritten = true;
    run_.state.run.StateSaveSuppressed = false;

    // Registry entries are written before instance.dat, so a registry error leaves the cache
    // without instance.dat.
    WriteRegistryEntries(cache, setupName, programName);
    files_.WriteLines(cache + "instance.dat",
                      winlib::TStringList{run_.state.product.ProductCode, run_.state.product.RevisionCode,
                                          GetVariable(run_.state, "TITLE")});
  }

  // A registry error passes on to the interpreter's runtime-error report; what was written
  // before stays.
  void WriteRegistryEntries(const std::string& cache, const std::string& setupName, const std::string& programName) {
    const RegistryRoot root = InstanceRoot(run_.state);
    const bool productKeys = IsBracedGuid(run_.state.product.ProductCode);
    // The product-code entry needs a braced GUID and OS major version 5 or later. It points at
    // <setup name>.exe in the cache, not at the copied program.
    if (productKeys && host_.SystemProbes().OsVersion().major >= 5)
      registry_.WriteRegistryString(root, UninstallKey(run_.state.product.ProductCode), "UninstallString",
                                    cache + setupName + ".exe");

    const std::string title = GetVariable(run_.state, "TITLE");
    if (IsUsableTitle(title)) {
      const std::string key = UninstallKey(title);
      const std::string cachedProgram = cache + programName;
      const auto write = [&](std::string_view name, std::string_view value) {
        registry_.WriteRegistryString(root, key, name, value);
      };
      write("DisplayIcon", cachedProgram);
      write("DisplayName", title);
      write("UninstallString", "\"" + cachedProgram + "\" REMOVE=TRUE MODIFY=FALSE");
      write("ModifyPath", cachedProgram);
      write("Publisher", run_.script.ArpPublisher);
      write("Contact", run_.script.ArpContact);
      write("HelpLink", run_.script.ArpHelpLink);
      write("URLUpdateInfo", run_.script.ArpUpdateInfo);
      write("Comments", run_.script.ArpComments);
      // TARGETDIR is expanded and its doubled backslashes are collapsed by ExpandPath.
      write("InstallLocation", ExpandPath(run_.state, GetVariable(run_.state, "TARGETDIR")));
    }

    if (productKeys) registry_.WriteRegistryString(root, IdentCacheKey(run_.state.product.ProductCode), "", cache);
  }

  void RemoveCache(const std::string& root, const std::string& cache) {
    if (run_.script.MediaMode == Media::Web && IsBracedGuid(run_.state.product.ProductCode))
      files_.RemoveFile(cache + run_.state.product.ProductCode);
    files_.RemoveFolderTree(cache);
    if (!files_.FolderExists(cache)) return;
    // Files in use (the running setup program): the folder moves aside and goes at the next
    // restart.
    std::string folder = ExcludeBackslash(cache);
    // Only one move is tried, into the first free ~n under the root: with ~0 taken, the cache
    // moves to ~1. A failed move, or no free name among 1000, leaves the cache in place.
    for (int n = 0; n < kMaxParkingFolders; ++n) {
      const std::string parking = IncludeBackslash(root) + "~" + std::to_string(n);
      if (files_.FolderExists(parking)) continue;
      if (files_.MoveFolder(folder, parking)) folder = parking;
      break;
    }
    // Files are scheduled for deletion before their folder, which is scheduled last.
    files_.DeleteAtReboot(folder + "\\" + ProgramName());
    files_.DeleteAtReboot(folder + "\\pkw.lib");
    files_.DeleteAtReboot(folder);
  }

  void DeleteRegistryEntries() {
    const std::string title = GetVariable(run_.state, "TITLE");
    // Both hives are cleaned whatever ALLUSERS says.
    for (RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser})
      if (IsUsableTitle(title)) registry_.DeleteRegistryTree(root, UninstallKey(title));
    for (RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser})
      if (IsBracedGuid(run_.state.product.ProductCode))
        registry_.DeleteRegistryTree(root, IdentCacheKey(run_.state.product.ProductCode));
    // The keys above the entry go with the last product that used them. The uninstall key's
    // parent is the system's and stays.
    for (RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser})
      for (const std::string& parent : IdentCacheParentKeys()) {
        // A key is deleted only when it is empty and WhyNotToDeleteKey gives no reason. Otherwise
        // the reason is logged.
        const std::string refused = WhyNotToDeleteKey(FullKeyPath(HiveOf(root), parent));
        if (refused.empty())
          registry_.DeleteRegistryKeyIfEmpty(root, parent);
        else
          host_.Log("  Empty key kept \"" + FullKeyPath(HiveOf(root), parent) + "\": " + refused);
      }
  }

  TScriptRun& run_;
  IHost& host_;
  IInstallSystem& system_;
  IFiles& files_;
  IRegistry& registry_;
  const std::string context_;
  const std::string resultVariable_;
  const ApplyMode mode_;
};

void ApplyChanges(TScriptRun& run) { TApply(run, false).Run(); }
void ApplyPatch(TScriptRun& run) { TApply(run, true).Run(); }

}  // namespace

void RegisterApplyStatements() {
  RegisterStatement("Apply Changes", ApplyChanges);
  RegisterStatement("Apply Patch", ApplyPatch);
}

}  // namespace pkw
