// "Run Light Mode Setup": the given file becomes the install script of a setup program of its
// own (this program's image followed by the file's bytes), which runs in the file's place; the
// file is put back afterwards, and also when any step fails.
#include "statements/light_mode_statements.h"

#include <string>

#include "core/path_text.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "portable/scope_exit.h"
#include "script/conditions.h"
#include "script/statement_param_names.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"

namespace pkw {

namespace {

std::string Beside(std::string_view file, std::string_view suffix) { return std::string(file) + std::string(suffix); }

// The archive library every setup program needs beside it. One that already lies in F's folder
// (F beside this very setup, or beside a setup of its own) is used as it is and never deleted.
class LibraryCopy {
 public:
  LibraryCopy(ILightMode& system, std::string_view programPath, std::string_view file)
      : system_(system), target_(std::string(ExtractFolderPart(file)) + "pkw.lib") {
    const std::string source = std::string(ExtractFolderPart(programPath)) + "pkw.lib";
    copied_ = !system_.FileExists(target_) && system_.CopyFileNew(source, target_);
  }
  ~LibraryCopy() {
    if (copied_) system_.RemoveFile(target_);
  }
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

 private:
  ILightMode& system_;
  std::string target_;
  bool copied_ = false;
};

int RunLightModeProgram(TScriptRun& run, std::string_view file, std::string_view parameters, bool wait) {
  ILightMode& system = run.host.LightMode();
  // Read before anything is moved: a PROGRESS that is no number ends the statement here.
  const std::string progressText = GetVariable(run.state, "PROGRESSTEXT");
  const int32_t progress = ScriptInt(GetVariable(run.state, "PROGRESS"));
  if (!RestoreMovedAsideFile(system, file)) {
    run.host.Log("    Run Light Mode Setup: \"" + Beside(file, kLightModeMovedAside) + "\" is kept: \"" +
                 std::string(file) + "\" is another file, or is in use");
    return kLightModeBuildFailed;
  }
  if (system.FileExists(Beside(file, kLightModeBuilding))) {
    run.host.Log("    Run Light Mode Setup: \"" + Beside(file, kLightModeBuilding) +
                 "\" exists already: it is not this setup's to overwrite");
    return kLightModeBuildFailed;
  }
  if (!BuildLightModeSetup(system, file)) return kLightModeBuildFailed;
  const auto putBack = winlib::ScopeExit([&run, &system, file] {
    if (!PutBackGivenFile(system, file))
      run.host.Log("    Run Light Mode Setup: \"" + std::string(file) + "\" stays as \"" +
                   Beside(file, kLightModeMovedAside) + "\" until the next light-mode run of it");
  });
  const LibraryCopy library(system, run.host.ProgramPath(), file);
  const auto busy = WorkerBusyScope(run.host.Dialogs());
  // Also without waiting, F goes back only after the program has ended: until then it is the
  // running program's own file.
  const int exitCode = system.RunProgram(file, parameters, [&run, &progressText, progress](std::uintptr_t worker) {
    run.host.Dialogs().SetProgressVariables(progressText, progress, 100, 0);
    WaitOrPump(run.host, run.state.run.SilentMode, worker);
  });
  constexpr int kStillActive = 259;
  return wait || exitCode == -1 ? exitCode : kStillActive;
}

void RunLightModeSetup(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  const std::string file = PathParam(run, kRunLightModeSetupFile);
  const int result = RunLightModeProgram(run, file, PathParam(run, kRunLightModeSetupParameters),
                                         TextToBool(run.Param(kRunLightModeSetupWait)));
  WriteResultVariable(run.state, run.Param(kRunLightModeSetupResultVariable), std::to_string(result),
                      ActionContext(run));
}

}  // namespace

bool RestoreMovedAsideFile(ILightMode& system, std::string_view file) {
  const std::string movedAside = Beside(file, kLightModeMovedAside);
  if (!system.FileExists(movedAside)) return true;
  if (system.FileExists(file) && !(system.IsLightModeProgramOf(file, movedAside) && system.RemoveFile(file)))
    return false;
  return system.MoveFileNoReplace(movedAside, file);
}

bool BuildLightModeSetup(ILightMode& system, std::string_view file) {
  const std::string building = Beside(file, kLightModeBuilding), movedAside = Beside(file, kLightModeMovedAside);
  // A ".to" file already there is someone else's: never overwritten, never deleted.
  if (!system.FileExists(file) || !system.WriteLightModeProgram(file, building)) return false;
  if (!system.MoveFileNoReplace(file, movedAside)) {
    system.RemoveFile(building);
    return false;
  }
  if (!system.MoveFileNoReplace(building, file)) {
    system.MoveFileNoReplace(movedAside, file);
    system.RemoveFile(building);
    return false;
  }
  return true;
}

bool PutBackGivenFile(ILightMode& system, std::string_view file) {
  return system.RemoveFile(file) && system.MoveFileNoReplace(Beside(file, kLightModeMovedAside), file);
}

void RegisterLightModeStatements() { RegisterStatement("Run Light Mode Setup", RunLightModeSetup); }

}  // namespace pkw
