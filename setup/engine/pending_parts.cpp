#include "pending_parts.h"

#include "control_flow.h"
#include "engine_state.h"
#include "portable/string_list.h"
#include "script_run.h"
#include "statements_registry.h"
#include "variables.h"

namespace pkw::pending {

void BootStrap(TScriptRun&) {}
void SaveInstalledState() {}

void ClearComponents() {
  for (winlib::TStringList* list : {&ComponentNames, &ComponentSelected, &ComponentDescriptions, &ComponentSizes,
                                    &DeletedComponents, &LockedComponents, &HiddenComponents})
    list->Clear();
}

void DefineComponent(std::string_view name, std::string_view description, bool selected) {
  ComponentNames.Add(name);
  ComponentDescriptions.Add(description);
  ComponentSelected.Add(BoolToText(selected));
  ComponentSizes.Add("0");
}

void RecordInitialActions(TScriptRun&) {}
void TakeOverPatchedInstance(TScriptRun&) {}
std::string GetEngineCacheRoot(bool) { return std::string(); }

const std::string& ActiveLanguage() {
  static const std::string none;
  return none;
}
bool ApplyLanguageChoice(TScriptRun&) { return true; }
void RefreshLanguage(TScriptRun&) {}
std::string LocalizeParam(std::string_view text, std::string_view, int) { return std::string(text); }

void RunPluginCommand(TScriptRun&) {}

void DisplayDialog(TScriptRun& run) {
  const std::string context = run.command + " Action";
  std::string key = std::to_string(run.Index());
  std::string result = "NEXT";
  if (!SilentMode) {
    std::string control;
    switch (run.host.ShowDialog(key, run.Param(1), control)) {
      case kDialogCancel: result = "CANCEL"; break;
      case kDialogBack: result = "BACK"; break;
      case kDialogControl: result = winlib::AnsiUpperCase(control); break;
      default: break;
    }
  }
  run.lastDialogKey = key;
  std::string variable = run.Param(2);
  if (!variable.empty()) {
    if (!IsVariableDefined(variable)) DefineVariable(winlib::AnsiUpperCase(variable), "", context);
    SetVariable(variable, result, context);
  }
  if (run.wizardMode) SetWizardDirection(run, result);
}

void HideDialog(TScriptRun&) {}

}  // namespace pkw::pending

namespace pkw {

void RegisterPendingStatements() {
  RegisterStatement("Display Dialog", pending::DisplayDialog);
  RegisterStatement("Hide Dialog", pending::HideDialog);
}

}  // namespace pkw
