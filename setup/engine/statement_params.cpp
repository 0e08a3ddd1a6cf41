/*
 * Turns a statement's raw parameters into usable text (variables expanded, localized for the
 * active language, or expanded as a path) and writes results into variables, defining missing ones
 * first.
 */
#include "statement_params.h"

#include "language_select.h"
#include "portable/string_list.h"
#include "script_model.h"
#include "script_run.h"
#include "variables.h"

namespace pkw {

std::string ActionContext(const TScriptRun& run) { return run.command + " Action"; }

std::string ExpandedParam(const TScriptRun& run, int n) { return ExpandVariables(run.Param(n)); }

std::string TranslatedParam(const TScriptRun& run, int n, int slot) {
  std::string value = ExpandVariables(run.Param(n));
  // The localized text may hold variable references of its own, so it is expanded a second time.
  if (!ActiveLanguage().empty()) value = ExpandVariables(LocalizeParam(value, run.Id(), slot));
  return value;
}

std::string PathParam(const TScriptRun& run, int n) { return ExpandPath(ExpandVariables(run.Param(n))); }

void WriteResultVariable(std::string_view name, std::string_view value, std::string_view context) {
  std::string plain = StripVariableMarks(name);
  // A name without marks is used as given; an empty one writes nothing.
  if (plain.empty()) plain = std::string(name);
  if (plain.empty()) return;
  if (!IsVariableDefined(plain)) DefineVariable(winlib::AnsiUpperCase(plain), "", context);
  SetVariable(plain, value, context);
}

}  // namespace pkw
