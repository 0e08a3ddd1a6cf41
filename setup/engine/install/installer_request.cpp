/*
 * Fills an installer run request from the engine's state. Exported variables and recorded ".par"
 * lines become name/value pairs, each value also kept path-expanded. The run's switches, product
 * codes, silent mode, log flag and folders are copied over.
 */
#include "install/installer_request.h"

#include "core/engine_state.h"
#include "core/variables.h"
#include "portable/string_list.h"

namespace pkw {

namespace {

// name, value, name, value ... as pairs; a lone last name is dropped.
void AddPairs(const EngineState& state, const winlib::TStringList& items, std::vector<InstallerProperty>& pairs) {
  // The test i + 1 < Count keeps every pair whole: with five items, i takes 0 and 2, and the fifth
  // item is skipped.
  for (int i = 0; i + 1 < items.Count(); i += 2)
    pairs.push_back({items[i], items[i + 1], ExpandPath(state, items[i + 1])});
}

}  // namespace

void AddInstallerRunData(const EngineState& state, InstallerRunRequest& request) {
  winlib::TStringList variables;
  state.variables.ExportPairs(variables);
  AddPairs(state, variables, request.variables);
  AddPairs(state, state.recorded.ParLines, request.parLines);
  request.allUsers = GetVariable(state, "ALLUSERS");
  request.disableRollback = GetVariable(state, "QARN_DISABLE_ROLLBACK");
  request.disableRestartManager = GetVariable(state, "QARN_DISABLE_VISTA_RESTART_MANAGER");
  request.hiddenProperties = HiddenPropertyNames(state);
  request.revisionCode = state.product.RevisionCode;
  request.silent = state.run.SilentMode;
  // A setup log counts as kept exactly when a log file name is set.
  request.keepsSetupLog = !state.paths.LogFileName.empty();
  request.productCode = state.product.ProductCode;
  // Unlike the other variables copied here, TARGETDIR is sent only in its expanded form.
  request.targetDir = ExpandPath(state, GetVariable(state, "TARGETDIR"));
  request.dataDir = state.paths.SetupDataDir;
  request.patchSourceDir = state.paths.InstalledSetupDir;
}

}  // namespace pkw
