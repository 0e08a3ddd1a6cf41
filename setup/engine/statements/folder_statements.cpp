// Folder, file and INI statements: "Create Folder", "Copy/Move Local Files", "Delete Files"
// and "Edit INI File" only record properties for the package, which acts on them during the
// installer run; "Get INI File Settings" reads one entry at once.
#include <string>
#include <vector>

#include "core/engine_state.h"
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
// its two ".par" lines.
void RecordAction(TScriptRun& run, const std::vector<int>& params) {
  const std::string header = GetCommandHeader(run.state, run.Index());
  RecordProperty(run.state, "A" + header, "TRUE");
  for (size_t k = 0; k < params.size(); ++k)
    RecordProperty(run.state, "P" + header + "_" + std::to_string(k + 1), PathParam(run, params[k]));
}

void CreateFolder(TScriptRun& run) { RecordAction(run, {1}); }
void CopyMoveLocalFiles(TScriptRun& run) { RecordAction(run, {1, 3}); }
void DeleteFiles(TScriptRun& run) { RecordAction(run, {1}); }
void EditIniFile(TScriptRun& run) { RecordAction(run, {1, 4, 5, 6}); }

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
