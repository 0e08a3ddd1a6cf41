// The action statements for files, shortcuts and file types (they only record properties for
// the package), the 64-bit mode, a new product instance and the installed-product test.
#include <string>
#include <vector>

#include "install/apply_changes.h"
#include "core/engine_state.h"
#include "seams/host.h"
#include "install/installed_state.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "script/statement_param_names.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

namespace {

constexpr std::string_view kProductStateContext = "MsiQueryProductState";

// The header the builder gave this statement; a missing one raises the interpreter's error.
std::string HeaderOf(const TScriptRun& run) { return GetCommandHeader(run.state, run.Index()); }

// Appends one three-line record: the key or written text, then the name, then the description.
void AddTriple(winlib::TStringList& list, std::string_view a, std::string_view b, std::string_view c) {
  list.Add(a);
  list.Add(b);
  list.Add(c);
}

// Records the action with a single value, the target folder expanded as a path.
void InstallFiles(TScriptRun& run) { RecordActionWithMedia(run, {PathParam(run, kInstallFilesTargetFolder)}); }

// "Create Shortcut" and "Advertised Shortcut".
void CreateShortcut(TScriptRun& run) {
  // The name and description use translation slots 1 and 2 of this statement.
  const std::string name = TranslatedParam(run, kCreateShortcutShortcutName, 1);
  const std::string description = TranslatedParam(run, kCreateShortcutDescription, 2);
  const std::string header = HeaderOf(run);
  // The edit is keyed "P" + header + "_1"; for header "12" that is "P12_1".
  AddTriple(run.state.recorded.AdvertisedShortcutEdits, "P" + header + "_1", ShortAndLongName(name), description);
  // Reaching the action is recorded before its values; the four paths are stored in the order
  // folder, target, arguments, working folder.
  RecordActionReached(run.state, header);
  RecordActionValues(run.state, header,
                     {PathParam(run, kCreateShortcutShortcutFolder), PathParam(run, kCreateShortcutTarget),
                      PathParam(run, kCreateShortcutArguments), PathParam(run, kCreateShortcutWorkingFolder)});
}

void CreateFileType(TScriptRun& run) {
  // The translated texts are also path-expanded against the run's state, and they are recorded
  // first and third, around the program.
  const std::string first = ExpandPath(run.state, TranslatedParam(run, kCreateFileTypeFirstText, 1));
  const std::string second = ExpandPath(run.state, TranslatedParam(run, kCreateFileTypeSecondText, 2));
  const std::string header = HeaderOf(run);
  RecordActionReached(run.state, header);
  RecordActionValues(run.state, header,
                     {first, PathParam(run, kCreateFileTypeProgram), second, PathParam(run, kCreateFileTypeValue4),
                      PathParam(run, kCreateFileTypeValue5)});
}

void AdvertisedFileType(TScriptRun& run) {
  // The same parameter is kept both as written and as translated, so the record pairs the script's
  // text with the localized one; no values are recorded, only that the statement was reached.
  const std::string written = run.Param(kAdvertisedFileTypeFileType);
  const std::string name = TranslatedParam(run, kAdvertisedFileTypeFileType, 1);
  const std::string description = TranslatedParam(run, kAdvertisedFileTypeDescription, 2);
  const std::string header = HeaderOf(run);
  AddTriple(run.state.recorded.AdvertisedFileTypeEdits, written, name, description);
  RecordActionReached(run.state, header);
}

// Exactly "TRUE" selects; a later parameter overrides an earlier one.
void Set64BitMode(TScriptRun& run) {
  // Parameters 1 to 3 stand for Win32, ia64 and x64 and are scanned in order: with 1 and 3 "TRUE"
  // the mode is "x64", and with none the mode stays as it was.
  static const char* const kModes[] = {"Win32", "ia64", "x64"};
  for (int n = 1; n <= 3; ++n)
    if (run.Param(n) == "TRUE") run.state.recorded.PackagePlatformMode = kModes[n - 1];
}

// A setup that runs again from the installation media installs a second, independent instance.
// A patch run always targets the installed instance.
void TransformInstance(TScriptRun& run) {
  // Nothing happens unless NEWINSTANCE reads as true, nor when a patch file exists for the
  // package.
  if (!TextToBool(GetVariable(run.state, "NEWINSTANCE"))) return;
  if (run.host.Files().FileExists(PatchPathOf(run.packagePath))) return;
  ISystemProbes& system = run.host.SystemProbes();
  // Both codes are replaced before BootStrap receives the state.
  run.state.product.ProductCode = system.NewGuidUpper();
  run.state.product.RevisionCode = system.NewGuidUpper();
  run.state.recorded.NewInstanceTransform = true;
  // The new instance is flagged, and component IDs are marked as not yet regenerated.
  run.state.recorded.ComponentIdsRegenerated = false;
  BootStrap(run.host, run.state, run.packagePath);
}

void IsMsiSetupInstalled(TScriptRun& run) {
  const std::string product = PathParam(run, kIsMSISetupInstalledProductCode);
  // Only the exact kInstallStateDefault answer counts as installed; any other answer writes the
  // text for false.
  const bool installed = run.host.InstallSystem().QueryProductState(product) == kInstallStateDefault;
  WriteResultVariable(run.state, run.Param(kIsMSISetupInstalledResultVariable), BoolToText(installed),
                      kProductStateContext, ActionContext(run));
}

}  // namespace

// One handler serves both shortcut statements, so they record identically.
void RegisterActionStatements() {
  RegisterStatement("Install Files", InstallFiles);
  RegisterStatement("Create Shortcut", CreateShortcut);
  RegisterStatement("Advertised Shortcut", CreateShortcut);
  RegisterStatement("Create File Type", CreateFileType);
  RegisterStatement("Advertised File Type", AdvertisedFileType);
  RegisterStatement("Set 64 Bit Mode", Set64BitMode);
  RegisterStatement("Transform Instance", TransformInstance);
  RegisterStatement("Is MSI Setup Installed", IsMsiSetupInstalled);
}

}  // namespace pkw
