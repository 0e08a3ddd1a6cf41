/*
 * Hooks the installation model into the interpreter's statement loop. InstallRunSteps supplies the
 * Start, Prepare and RefreshCache steps that RunStatements calls on one object. Prepare stores the
 * program's file name, which RefreshCache joins to the cache folder, so the cache link depends on
 * Prepare having run on the same steps object. RunScript wraps the whole run so the installed
 * state is saved after a normal end and also after an exception, unless saving is suppressed.
 */
#include "install/setup_run.h"

#include <algorithm>
#include <string>

#include "core/path_text.h"
#include "core/variables.h"
#include "install/components.h"
#include "install/installed_state.h"
#include "install/recorded_actions.h"
#include "install/run_entries.h"

namespace pkw {

namespace {

constexpr std::string_view kInit = kContextInitialization;

class InstallRunSteps : public IRunSteps {
 public:
  void Start(IHost& host, EngineState& state, std::string_view packagePath) override {
    // Components are cleared before the bootstrap so no definition from an earlier run carries
    // over.
    ClearComponents(state.components);
    BootStrap(host, state, packagePath);
  }

  std::string Prepare(TScriptRun& run) override {
    programName_ = std::string(ExtractFileNamePart(run.host.ProgramPath()));
    DefineComponent(run.state.components, kPredefinedComponent, "", true);
    // A patch file beside the package, "X.msi" giving "X.msp", means a patched instance is taken
    // over.
    if (run.host.Files().FileExists(ChangeFileExt(run.packagePath, ".msp")))
      TakeOverPatchedInstance(run.host, run.state, run.packagePath);
    // The resume entry is named after the product code; nothing is touched without a proper one.
    if (std::string name = ResumeValueName(run.state.product.ProductCode); !name.empty())
      RemoveResumeEntry(run.host, name);
    // Runs before any statement, so every action flag starts as "FALSE" in the queue.
    RecordInitialActions(run.state, run.script.Count());
    return InstalledLanguageFile(run.host, run.state, run.packagePath);
  }

  void RefreshCache(TScriptRun& run) override {
    const bool allUsers = TextToBool(GetVariable(run.state, "ALLUSERS"));
    if (run.script.MediaMode != Media::InstalledSources) {
      // A cache root "R\" with revision "{...}" gives "R\{...}\"; UNINSTALLLINK is then that
      // folder plus the program name.
      std::string cache = GetEngineCacheRoot(run.host.SystemProbes(), allUsers) + run.state.product.RevisionCode + "\\";
      DefineVariable(run.state, "UNINSTALLLINK", cache + programName_, kInit);
      DefineVariable(run.state, "ENGINECACHE", cache, kInit);
    } else {
      std::string link = ReadUninstallString(run.host, GetVariable(run.state, "TITLE"), allUsers);
      // The uninstall command is stored quoted. Removing the quotes lets "\"C:\c\setup.exe\""
      // become the link C:\c\setup.exe with ENGINECACHE C:\c\.
      std::erase(link, '"');
      DefineVariable(run.state, "UNINSTALLLINK", link, kInit);
      DefineVariable(run.state, "ENGINECACHE", IncludeBackslash(ExtractFolderPart(link)), kInit);
    }
  }

 private:
  std::string programName_;
};

}  // namespace

void ExecuteScript(IHost& host, EngineState& state, const StatementCallback& callback, std::string_view packagePath) {
  // The steps object is local, so the stored program name lasts only for this run.
  InstallRunSteps steps;
  RunStatements(host, state, steps, callback, packagePath);
}

void RunScript(IHost& host, EngineState& state, const StatementCallback& callback, std::string_view packagePath) {
  try {
    ExecuteScript(host, state, callback, packagePath);
  } catch (...) {
    // The state is saved before rethrowing, so a failed run still leaves its installed state
    // behind.
    if (!state.run.StateSaveSuppressed) SaveInstalledState(host, state, packagePath);
    throw;
  }
  if (!state.run.StateSaveSuppressed) SaveInstalledState(host, state, packagePath);
}

}  // namespace pkw
