// The statements that define and change components. None of them logs or shows anything; a
// component that does not exist, a size that is no integer and an empty result-variable
// parameter make a statement do nothing.
#include <string>

#include "install/components.h"
#include "core/engine_state.h"
#include "core/int_text.h"
#include "messages/language_select.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

namespace {

// The component name from the Define Component name parameter, expanded and, while a language is
// active, translated under index 1; every statement in this file reads its name through this one
// parameter position.
std::string ComponentParam(const TScriptRun& run) { return TranslatedParam(run, kDefineComponentComponent, 1); }

void DefineComponentStatement(TScriptRun& run) {
  const std::string name = ComponentParam(run);
  // Without an active language the name is the script's own, so no size entry needs copying; a
  // size of 0 copies nothing.
  if (!ActiveLanguage(run.state).empty()) {
    // The size section holds the script's own names; the translated name takes its size.
    if (int64_t size = GetComponentSize(run.state.components, ExpandedParam(run, kDefineComponentComponent));
        size != 0) {
      run.state.components.Sizes.push_back(ComponentSize{name, size, {}});
    }
  }
  // The description is the statement's second translated text, under index 2.
  DefineComponent(run.state.components, name, TranslatedParam(run, kDefineComponentDescription, 2),
                  TextToBool(run.Param(kDefineComponentSelected)));
}

void GetComponentStateStatement(TScriptRun& run) {
  const std::string result = run.Param(kGetComponentStateResultVariable);
  if (result.empty()) return;
  // The answer is written as boolean text through the statement's action context.
  WriteResultVariable(run.state, result, BoolToText(IsComponentSelected(run.state.components, ComponentParam(run))),
                      ActionContext(run));
}

void SetComponentStateStatement(TScriptRun& run) {
  SelectComponent(run.state.components, ComponentParam(run), TextToBool(run.Param(kSetComponentStateSelected)));
}

void GetComponentSpaceStatement(TScriptRun& run) {
  const std::string result = run.Param(kGetComponentSpaceResultVariable);
  if (result.empty()) return;
  const std::string name = ComponentParam(run);
  // An empty component name asks for the total from GetRequiredSpace instead of one component's
  // size.
  const int64_t space =
      name.empty() ? GetRequiredSpace(run.state.components) : GetComponentSize(run.state.components, name);
  // Written as a plain decimal number, e.g. 1048576.
  WriteResultVariable(run.state, result, std::to_string(space), ActionContext(run));
}

void SetComponentSpaceStatement(TScriptRun& run) {
  const std::string name = ComponentParam(run);
  // TryStrToInt64 gives no value for text that is no integer, which leaves the size as it was.
  const std::optional<int64_t> size = TryStrToInt64(ExpandedParam(run, kSetComponentSpaceSize));
  if (size && ComponentExists(run.state.components, name)) SetComponentSize(run.state.components, name, *size);
}

// Lists a component in a mark list (locked, hidden, deleted) or takes its first entry out.
void MarkComponent(ComponentState& components, winlib::TStringList ComponentState::*list, const std::string& name,
                   bool marked) {
  // The member pointer picks which of the three mark lists is changed, so one routine serves three
  // statements.
  winlib::TStringList& marks = components.*list;
  if (marked) {
    // Only an existing component is marked, and only once.
    if (ComponentExists(components, name) && marks.IndexOf(name) < 0) marks.Add(name);
  } else if (int entry = marks.IndexOf(name); entry >= 0) {
    marks.Delete(entry);
  }
}

void SetComponentChoiceStatement(TScriptRun& run) {
  // A component the user may not choose is locked, hence the negation.
  MarkComponent(run.state.components, &ComponentState::LockedComponents, ComponentParam(run),
                !TextToBool(run.Param(kSetComponentChoiceUserMayChoose)));
}

void SetComponentVisibilityStatement(TScriptRun& run) {
  // Visible means not hidden: TRUE takes the name out of the hidden list.
  MarkComponent(run.state.components, &ComponentState::HiddenComponents, ComponentParam(run),
                !TextToBool(run.Param(kSetComponentVisibilityVisible)));
}

void DeleteComponentStatement(TScriptRun& run) {
  // Deleting only ever adds to the deleted list; no statement here takes a name out of it again.
  MarkComponent(run.state.components, &ComponentState::DeletedComponents, ComponentParam(run), true);
}

}  // namespace

void RegisterComponentStatements() {
  RegisterStatement("Define Component", DefineComponentStatement);
  RegisterStatement("Get Component State", GetComponentStateStatement);
  RegisterStatement("Set Component State", SetComponentStateStatement);
  RegisterStatement("Get Component Space", GetComponentSpaceStatement);
  RegisterStatement("Set Component Space", SetComponentSpaceStatement);
  RegisterStatement("Set Component Choice", SetComponentChoiceStatement);
  RegisterStatement("Set Component Visibility", SetComponentVisibilityStatement);
  RegisterStatement("Delete Component", DeleteComponentStatement);
}

}  // namespace pkw
