/*
 * Keeps the component lists and answers the engine's installed-state, action, patch, cache and
 * plug-in calls. Of these functions, only ClearComponents and DefineComponent change anything; the
 * rest do nothing, and the two that return strings return an empty string.
 */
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
  // All seven component lists are emptied, including the deleted, locked and hidden lists that
  // DefineComponent never fills.
  for (winlib::TStringList* list : {&ComponentNames, &ComponentSelected, &ComponentDescriptions, &ComponentSizes,
                                    &DeletedComponents, &LockedComponents, &HiddenComponents})
    list->Clear();
}

// Appends one line to each of four parallel lists, so that one index addresses a component's name,
// description, selection and size in every list.
void DefineComponent(std::string_view name, std::string_view description, bool selected) {
  ComponentNames.Add(name);
  ComponentDescriptions.Add(description);
  // The selection is kept as a text boolean, and the size always starts as "0".
  ComponentSelected.Add(BoolToText(selected));
  ComponentSizes.Add("0");
}

void RecordInitialActions(TScriptRun&) {}
void TakeOverPatchedInstance(TScriptRun&) {}
std::string GetEngineCacheRoot(bool) { return std::string(); }

std::string InstalledLanguageFile() { return std::string(); }

void RunPluginCommand(TScriptRun&) {}

}  // namespace pkw::pending
