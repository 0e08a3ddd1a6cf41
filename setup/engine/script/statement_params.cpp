/*
 * Helpers through which statement handlers read a parameter of the current statement: expanded,
 * translated, or expanded as a path. They also write a result variable, defining it first when it
 * is missing.
 */
#include "script/statement_params.h"

#include "messages/language_select.h"
#include "portable/string_list.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw {

// Example: "Display Dialog" gives "Display Dialog Action".
std::string ActionContext(const TScriptRun& run) { return run.command + " Action"; }

std::string ExpandedParam(const TScriptRun& run, int n) { return ExpandVariables(run.state, run.Param(n)); }

// Without an active language, only the first expansion applies. Otherwise the translation of the
// expanded text is expanded once more, so variables inside translations are resolved.
std::string TranslatedParam(const TScriptRun& run, int n, int slot) {
  std::string value = ExpandVariables(run.state, run.Param(n));
  if (!ActiveLanguage(run.state).empty())
    value = ExpandVariables(run.state, LocalizeParam(run.state, value, run.Id(), slot));
  return value;
}

std::string PathParam(const TScriptRun& run, int n) {
  return ExpandPath(run.state, ExpandVariables(run.state, run.Param(n)));
}

void DefineResultVariable(EngineState& state, std::string_view name, std::string_view defineContext) {
  // An empty name or an already defined variable leaves the state unchanged.
  if (!name.empty() && !IsVariableDefined(state, name))
    DefineVariable(state, winlib::AnsiUpperCase(name), "", defineContext);
}

void WriteResultVariable(EngineState& state, std::string_view name, std::string_view value, std::string_view context,
                         std::string_view defineContext) {
  if (name.empty()) return;
  // The variable is defined first, so SetVariable always finds it.
  DefineResultVariable(state, name, defineContext);
  SetVariable(state, name, value, context);
}

void WriteResultVariable(EngineState& state, std::string_view name, std::string_view value, std::string_view context) {
  WriteResultVariable(state, name, value, context, context);
}

}  // namespace pkw
