// "Localization Variable": a variable whose value is translated under its own key while a
// language is active (language_select.h).
#include "messages/language_select.h"
#include "script/script_run.h"
#include "script/statements_registry.h"

namespace pkw {

void RegisterLanguageStatements() {
  RegisterStatement("Localization Variable", [](TScriptRun& run) { LocalizationVariable(run.Param(1), run.Param(2)); });
}

}  // namespace pkw
