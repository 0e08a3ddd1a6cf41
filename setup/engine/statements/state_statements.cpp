// "Save Feature Selections" and "Load Feature Selections": the selection part of a state file
// written to and read from a file the script names.
#include <string>

#include "seams/host.h"
#include "install/installed_state.h"
#include "install/recorded_actions.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"

namespace pkw {

namespace {

// The 64-bit mode's file-system view for the file, back to the 32-bit one on every way out.
class FsRedirectionOff {
 public:
  explicit FsRedirectionOff(IInstallSystem& system) : system_(system) { DisableFsRedirection(system_); }
  ~FsRedirectionOff() { RevertFsRedirection(system_); }
  FsRedirectionOff(const FsRedirectionOff&) = delete;
  FsRedirectionOff& operator=(const FsRedirectionOff&) = delete;

 private:
  IInstallSystem& system_;
};

void SaveFeatureSelections(TScriptRun& run) {
  const std::string file = ExpandedParam(run, 1);
  FsRedirectionOff redirection(run.host.InstallSystem());
  SaveStateFile(run.host, file, true, true);
}

void LoadFeatureSelections(TScriptRun& run) {
  const std::string file = ExpandedParam(run, 1);
  FsRedirectionOff redirection(run.host.InstallSystem());
  LoadStateFile(run.host, file, true, false);
}

}  // namespace

void RegisterStateStatements() {
  RegisterStatement("Save Feature Selections", SaveFeatureSelections);
  RegisterStatement("Load Feature Selections", LoadFeatureSelections);
}

}  // namespace pkw
