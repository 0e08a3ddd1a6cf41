// "Run Light Mode Setup": the given file becomes the install script of a setup program of its
// own (this program's image followed by the file's bytes), which runs in the file's place; the
// file is put back afterwards, and also when any step fails.
#include "statements/light_mode_statements.h"

#include <string>

#include "core/path_text.h"
#include "core/target_paths.h"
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
  LibraryCopy(IFiles& files, std::string_view programPath, std::string_view file)
      : files_(files), target_(std::string(ExtractFolderPart(file)) + "pkw.lib") {
    const std::string source = std::string(ExtractFolderPart(programPath)) + "pkw.lib";
    copied_ = !files_.FileExists(target_) && files_.CopyFileNew(source, target_);
  }
  ~LibraryCopy() {
    if (copied_) files_.RemoveFileWhenFree(target_);
  }
  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

 private:
  IFiles& files_;
  std::string target_;
  bool copied_ = false;
};

int RunLightModeProgram(TScriptRun& run, std::string_view file, std::string_view parameters, bool wait) {
  ILightMode& system = run.host.LightMode();
  IFiles& files = run.host.Files();
  // Read before anything is moved: a PROGRESS that is no number ends the statement here.
  const std::string progressText = GetVariable(run.state, "PROGRESSTEXT");
  const int32_t progress = ScriptInt(GetVariable(run.state, "PROGRESS"));
  // The file is moved aside and rewritten while the program runs.
  if (const std::string refused = WhyNotToWriteAt(file); !refused.empty()) {
    run.host.Log("    Run Light Mode Setup refused \"" + std::string(file) + "\": " + refused);
    return kLightModeBuildFailed;
  }
  if (!RestoreMovedAsideFile(files, system, file)) {
    run.host.Log("    Run Light Mode Setup: \"" + Beside(file, kLightModeMovedAside) + "\" is kept: \"" +
                 std::string(file) + "\" is another file, or is in use");
    return kLightModeBuildFailed;
  }
  if (files.FileExists(Beside(file, kLightModeBuilding))) {
    run.host.Log("    Run Light Mode Setup: \"" + Beside(file, kLightModeBuilding) +
                 "\" exists already: it is not this setup's to overwrite");
    return kLightModeBuildFailed;
  }
  if (!BuildLightModeSetup(files, system, file)) return kLightModeBuildFailed;
  const auto putBack = winlib::ScopeExit([&run, &files, file] {
    if (!PutBackGivenFile(files, file))
      run.host.Log("    Run Light Mode Setup: \"" + std::string(file) + "\" stays as \"" +
                   Beside(file, kLightModeMovedAside) + "\" until the next light-mode run of it");
  });
  const LibraryCopy library(files, run.host.ProgramPath(), file);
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

bool RestoreMovedAsideFile(IFiles& files, ILightMode& system, std::string_view file) {
  const std::string movedAside = Beside(file, kLightModeMovedAside);
  if (!files.FileExists(movedAside)) return true;
  if (files.FileExists(file) && !(system.IsLightModeProgramOf(file, movedAside) && files.RemoveFileWhenFree(file)))
    return false;
  return files.MoveFileNoReplace(movedAside, file);
}

bool BuildLightModeSetup(IFiles& files, ILightMode& system, std::string_view file) {
  const std::string building = Beside(file, kLightModeBuilding), movedAside = Beside(file, kLightModeMovedAside);
  // A ".to" file already there is someone else's: never overwritten, never deleted.
  if (!files.FileExists(file) || !system.WriteLightModeProgram(file, building)) return false;
  if (!files.MoveFileNoReplace(file, movedAside)) {
    files.RemoveFileWhenFree(building);
    return false;
  }
  if (!files.MoveFileNoReplace(building, file)) {
    files.MoveFileNoReplace(movedAside, file);
    files.RemoveFileWhenFree(building);
    return false;
  }
  return true;
}

bool PutBackGivenFile(IFiles& files, std::string_view file) {
  return files.RemoveFileWhenFree(file) && files.MoveFileNoReplace(Beside(file, kLightModeMovedAside), file);
}

void RegisterLightModeStatements() { RegisterStatement("Run Light Mode Setup", RunLightModeSetup); }

}  // namespace pkw
