// "Localization Variable": a variable whose value is translated under its own key while a
// language is active (language_select.h).
#include "messages/language_select.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statements_registry.h"

namespace pkw {

void RegisterLanguageStatements() {
  RegisterStatement("Localization Variable", [](TScriptRun& run) {
    LocalizationVariable(run.state, run.Param(kLocalizationVariableVariable), run.Param(kLocalizationVariableValue));
  });
}

}  // namespace pkw
