/*
 * Keeps components as parallel string lists: defining one appends its name, description and
 * selection text at the same position, and clearing empties those lists together with the deleted,
 * locked and hidden lists.
 */
#include "components.h"

#include "engine_state.h"
#include "variables.h"

// Placeholder: the component model is being built.
namespace pkw {

// A global total that ClearComponents never touches.
int64_t InstalledSize = 0;

void ClearComponents() {
  for (winlib::TStringList* list : {&ComponentNames, &ComponentSelected, &ComponentDescriptions,
                                    &DeletedComponents, &LockedComponents, &HiddenComponents})
    list->Clear();
}

void DefineComponent(std::string_view name, std::string_view description, bool selected) {
  ComponentNames.Add(name);
  ComponentDescriptions.Add(description);
  ComponentSelected.Add(BoolToText(selected));
}

void RegisterComponentStatements() {}

}  // namespace pkw
