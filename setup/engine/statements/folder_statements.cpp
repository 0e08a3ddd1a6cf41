// Folder, file and INI statements: "Create Folder", "Copy/Move Local Files", "Delete Files"
// and "Edit INI File" only record properties for the package, which acts on them during the
// installer run; "Get INI File Settings" reads one entry at once. A path the installer would
// delete, move, overwrite or edit at is recorded only when it is absolute: the installer's
// current folder is no folder the script can know.
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/target_paths.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "script/statement_param_names.h"
#include "script/script_run.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"

namespace pkw {

namespace {

// "A" + header := "TRUE", then "P" + header + "_" + k for the parameters in order, each with
// its two ".par" lines. The first `written` parameters are paths the installer changes files
// at: when one is not absolute, "A" + header := "FALSE" alone (the action is not taken, also
// when an earlier pass of a wizard loop recorded it) and the refusal is logged.
void RecordAction(TScriptRun& run, const std::vector<int>& params, size_t written) {
  const std::string header = GetCommandHeader(run.state, run.Index());
  std::vector<std::string> values;
  for (int param : params) values.push_back(PathParam(run, param));
  for (size_t k = 0; k < written; ++k) {
    if (const std::string refused = WhyNotToWriteAt(values[k]); !refused.empty()) {
      run.host.Log("  " + run.command + " refused \"" + values[k] + "\": " + refused);
      RecordProperty(run.state, "A" + header, "FALSE");
      return;
    }
  }
  RecordProperty(run.state, "A" + header, "TRUE");
  for (size_t k = 0; k < values.size(); ++k)
    RecordProperty(run.state, "P" + header + "_" + std::to_string(k + 1), values[k]);
}

// Creating a folder changes no file: its path is recorded as given.
void CreateFolder(TScriptRun& run) { RecordAction(run, {1}, 0); }
// A move deletes its sources; whether it is one is fixed when the package is built.
void CopyMoveLocalFiles(TScriptRun& run) { RecordAction(run, {1, 3}, 2); }
void DeleteFiles(TScriptRun& run) { RecordAction(run, {1}, 1); }
// An INI file named without any folder is the Windows folder's, as the profile functions and
// the installer's INI table take it: no current folder decides.
void EditIniFile(TScriptRun& run) {
  const bool bareName = PathParam(run, 1).find_first_of("\\/:") == std::string::npos;
  RecordAction(run, {1, 4, 5, 6}, bareName ? 0 : 1);
}

// An empty section or key reads nothing: the profile call would list names instead.
void GetIniFileSettings(TScriptRun& run) {
  const auto redirection = FsRedirectionOffScope(run.host.SystemProbes(), run.state);
  DefineResultVariable(run.state, run.Param(kGetINIFileSettingsResultVariable), ActionContext(run));
  const std::string section = ExpandPath(run.state, run.Param(kGetINIFileSettingsSection));
  const std::string key = ExpandPath(run.state, run.Param(kGetINIFileSettingsKey));
  std::string value;
  if (!section.empty() && !key.empty())
    value = run.host.Files().ReadIniEntry(ExpandPath(run.state, run.Param(kGetINIFileSettingsFile)), section, key);
  SetVariable(run.state, run.Param(kGetINIFileSettingsResultVariable), value, ActionContext(run));
}

}  // namespace

void RegisterFolderStatements() {
  RegisterStatement("Create Folder", CreateFolder);
  RegisterStatement("Copy/Move Local Files", CopyMoveLocalFiles);
  RegisterStatement("Delete Files", DeleteFiles);
  RegisterStatement("Edit INI File", EditIniFile);
  RegisterStatement("Get INI File Settings", GetIniFileSettings);
}

}  // namespace pkw
