#pragma once
// How statements read their parameters and write their result variables.
#include <string>
#include <string_view>

namespace pkw {

struct EngineState;
struct TScriptRun;

// The context text of a statement's variable writes: its command name followed by " Action".
std::string ActionContext(const TScriptRun& run);

// Parameter n with variable references replaced.
std::string ExpandedParam(const TScriptRun& run, int n);
// Parameter n expanded; while a language is active, replaced by its translation for this
// statement's translatable text number slot and expanded again.
std::string TranslatedParam(const TScriptRun& run, int n, int slot);
// Parameter n expanded as a path (doubled backslashes collapsed, a leading UNC "\\" kept).
std::string PathParam(const TScriptRun& run, int n);

// A result variable, named as written; nothing for an empty name. A missing one is first
// defined under its upper-case name with an empty value (defineContext), then it is set
// (context; the three-argument form uses it for both).
void DefineResultVariable(EngineState& state, std::string_view name, std::string_view defineContext);
void WriteResultVariable(EngineState& state, std::string_view name, std::string_view value, std::string_view context,
                         std::string_view defineContext);
void WriteResultVariable(EngineState& state, std::string_view name, std::string_view value, std::string_view context);

}  // namespace pkw
