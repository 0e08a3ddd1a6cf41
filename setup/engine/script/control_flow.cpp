#include "script/control_flow.h"
#include "script/statement_param_names.h"

#include <string>

#include "script/conditions.h"
#include "core/engine_state.h"
#include "core/errors.h"
#include "core/int_text.h"
#include "messages/language_select.h"
#include "portable/string_list.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "script/statements_registry.h"
#include "core/variables.h"

namespace pkw {

namespace {

[[noreturn]] void NoEndFor(const TScriptRun& run) {
  throw EScriptError("No END statement closes the block of line " + std::to_string(run.i));
}

// From the statement at index `from`, the index of the End that closes the current block (or,
// with stopAtSeparator, of the first Else / Else If of this block, whichever comes first).
int ScanBlock(const TScriptRun& run, int from, bool stopAtSeparator) {
  const ScriptModel& s = run.script;
  int level = 0;
  for (int k = from + 1; k < s.Count(); ++k) {
    if (s.Disabled(k)) continue;
    const std::string& c = s.Command(k);
    if (c == "If" || c == "Wizard Loop") {
      ++level;
    } else if (c == "End") {
      if (--level < 0) return k;
    } else if (stopAtSeparator && level == 0 && (c == "Else" || c == "Else If")) {
      return k;
    }
  }
  NoEndFor(run);
}

// The first End not flagged "C" at or after index from (a wizard loop takes every End as its
// own).
int FirstEndFrom(const TScriptRun& run, int from) {
  for (int k = from; k < run.script.Count(); ++k)
    if (!run.script.Disabled(k) && run.script.Command(k) == "End") return k;
  NoEndFor(run);
}

void IfStatement(TScriptRun& run) {
  std::string variable = run.Param(kIfVariable);
  std::string value = run.Param(kIfValue);
  if (!ActiveLanguage(run.state).empty()) {
    variable = LocalizeParam(run.state, variable, run.Id(), 1);
    value = LocalizeParam(run.state, value, run.Id(), 2);
  }
  // The value is expanded with or without a language: a multilingual setup compares against
  // variables just as a single-language one does.
  value = ExpandVariables(run.state, value);
  if (!EvaluateCondition(run.state, variable, run.Param(kIfForm), value, run.Param(kIfNegate)))
    run.pendingSkip = PendingSkip::ToElse;
}

void ElseIfStatement(TScriptRun& run) {
  if (run.evaluateElseIf) {
    run.evaluateElseIf = false;
    IfStatement(run);
  } else {
    run.pendingSkip = PendingSkip::ToEnd;
  }
}

void GoToLabel(TScriptRun& run) {
  std::string name = run.Param(kGoToLabelLabel);
  int target = FindLabel(run.state.run.ScriptLabels, winlib::AnsiUpperCase(name));
  if (target < 0) throw EScriptError("LABEL undefined: " + name);
  run.i = target;  // the next fetch takes the Label statement itself
  run.pendingSkip = PendingSkip::None;
  run.evaluateElseIf = false;
  run.wizardMode = false;
}

void LeaveWizard(TScriptRun& run, int endIndex) {
  run.wizardMode = false;
  run.i = endIndex + 1;  // the End itself runs (it does nothing); the statements after it follow
}

}  // namespace

winlib::TStringList BuildLabelTable(const ScriptModel& script) {
  winlib::TStringList labels;
  for (int k = 0; k < script.Count(); ++k) {
    if (script.Command(k) != "Label") continue;
    labels.Add(winlib::AnsiUpperCase(script.Param(k, 1)));
    labels.Add(std::to_string(k));
  }
  return labels;
}

int FindLabel(const winlib::TStringList& labels, const std::string& name) {
  for (int p = 0; p + 1 < labels.Count(); p += 2)
    if (winlib::AnsiSameText(labels[p], name)) return StrToInt(labels[p + 1]);
  return -1;
}

void RunPendingSkip(TScriptRun& run) {
  PendingSkip skip = run.pendingSkip;
  run.pendingSkip = PendingSkip::None;
  if (skip == PendingSkip::None) return;
  int stop = ScanBlock(run, run.Index(), skip == PendingSkip::ToElse);
  const std::string& c = run.script.Command(stop);
  if (c == "Else") {
    run.i = stop + 1;  // the Else branch follows
  } else {
    if (c == "Else If") run.evaluateElseIf = true;
    run.i = stop;  // the Else If or End is fetched next
  }
}

bool FetchNextStatement(TScriptRun& run) {
  const ScriptModel& s = run.script;
  const int n = s.Count();
  if (run.wizardMode) {
    int k = run.Index();
    if (run.wizardDirection == 0) {
      LeaveWizard(run, FirstEndFrom(run, k + 1));
      return true;
    }
    for (;;) {
      k += run.wizardDirection;
      if (k < 0 || k >= n) NoEndFor(run);
      if (s.Disabled(k)) continue;
      const std::string& c = s.Command(k);
      if (c == "Display Dialog") {
        run.i = k + 1;
        return true;
      }
      if (c == "End") {
        LeaveWizard(run, k);
        return true;
      }
      if (c == "Wizard Loop") {  // back past the first dialog: the wizard counts as finished
        LeaveWizard(run, FirstEndFrom(run, k + 1));
        return true;
      }
    }
  }
  // Normal fetch: passes over disabled and "Ignore" statements (the last statement is taken
  // without this test; a disabled last one is then passed over by the loop).
  do {
    ++run.i;
  } while (run.i < n && (s.Disabled(run.Index()) || s.Command(run.Index()) == "Ignore"));
  return run.i <= n;
}

void SetWizardDirection(TScriptRun& run, const std::string& result) {
  if (result == "NEXT")
    run.wizardDirection = 1;
  else if (result == "BACK")
    run.wizardDirection = -1;
  else if (result == "CANCEL")
    run.wizardDirection = 0;
}

void RegisterControlFlowStatements() {
  auto nothing = [](TScriptRun&) {};
  RegisterStatement("If", [](TScriptRun& run) {
    run.evaluateElseIf = false;
    IfStatement(run);
  });
  RegisterStatement("Else If", ElseIfStatement);
  RegisterStatement("Else", [](TScriptRun& run) { run.pendingSkip = PendingSkip::ToEnd; });
  RegisterStatement("End", nothing);
  RegisterStatement("Wizard Loop", [](TScriptRun& run) {
    run.wizardMode = true;
    run.wizardDirection = 1;
  });
  RegisterStatement("GoTo Label", GoToLabel);
  RegisterStatement("Label", nothing);  // its name is collected before the run
  RegisterStatement("Comment", nothing);
  RegisterStatement("Ignore", nothing);
}

}  // namespace pkw
