#include "script/statement_params.h"

#include "messages/language_select.h"
#include "portable/string_list.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw {

std::string ActionContext(const TScriptRun& run) { return run.command + " Action"; }

std::string ExpandedParam(const TScriptRun& run, int n) { return ExpandVariables(run.Param(n)); }

std::string TranslatedParam(const TScriptRun& run, int n, int slot) {
  std::string value = ExpandVariables(run.Param(n));
  if (!ActiveLanguage(run.state).empty()) value = ExpandVariables(LocalizeParam(run.state, value, run.Id(), slot));
  return value;
}

std::string PathParam(const TScriptRun& run, int n) { return ExpandPath(ExpandVariables(run.Param(n))); }

void DefineResultVariable(std::string_view name, std::string_view defineContext) {
  if (!name.empty() && !IsVariableDefined(name)) DefineVariable(winlib::AnsiUpperCase(name), "", defineContext);
}

void WriteResultVariable(std::string_view name, std::string_view value, std::string_view context,
                         std::string_view defineContext) {
  if (name.empty()) return;
  DefineResultVariable(name, defineContext);
  SetVariable(name, value, context);
}

void WriteResultVariable(std::string_view name, std::string_view value, std::string_view context) {
  WriteResultVariable(name, value, context, context);
}

}  // namespace pkw
