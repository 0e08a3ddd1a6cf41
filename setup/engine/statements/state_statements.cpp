// "Save Feature Selections" and "Load Feature Selections": the selection part of a state file
// written to and read from a file the script names.
#include <string>

#include "core/target_paths.h"
#include "seams/host.h"
#include "install/installed_state.h"
#include "install/recorded_actions.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"

namespace pkw {

namespace {

void SaveFeatureSelections(TScriptRun& run) {
  const std::string file = ExpandedParam(run, kSaveFeatureSelectionsFile);
  if (const std::string refused = WhyNotToWriteAt(file); !refused.empty()) {
    run.host.Log("  Save Feature Selections refused \"" + file + "\": " + refused);
    return;
  }
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);  // the 64-bit view for the file
  SaveStateFile(run.host, run.state, file, true, true);
}

void LoadFeatureSelections(TScriptRun& run) {
  const std::string file = ExpandedParam(run, kLoadFeatureSelectionsFile);
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);  // the 64-bit view for the file
  LoadStateFile(run.host, run.state, file, true, false);
}

}  // namespace

void RegisterStateStatements() {
  RegisterStatement("Save Feature Selections", SaveFeatureSelections);
  RegisterStatement("Load Feature Selections", LoadFeatureSelections);
}

}  // namespace pkw
