#pragma once
// Moving through the flat statement list: If / Else If / Else / End blocks, wizard loops,
// labels and jumps. Statements flagged "C" are invisible to every scan here.
#include <string>

#include "core/engine_state.h"
#include "portable/string_list.h"

namespace pkw {

struct TScriptRun;

// The run's label table: upper-cased name, index k, ... for every "Label" statement (disabled
// too).
winlib::TStringList BuildLabelTable(const ScriptModel& script);

// The index the label table holds for the label of this name (letter case ignored), or -1.
int FindLabel(const winlib::TStringList& labels, const std::string& name);

// Runs the pending skip, if any, moving run.i to the statement before the one fetched next.
void RunPendingSkip(TScriptRun& run);

// Moves run.i to the next statement to run (the wizard walk inside a wizard loop); false when
// the script has no further statement.
bool FetchNextStatement(TScriptRun& run);

// A dialog result inside a wizard loop: "NEXT" forward, "BACK" back, "CANCEL" leave; any other
// result keeps the direction.
void SetWizardDirection(TScriptRun& run, const std::string& result);

}  // namespace pkw
