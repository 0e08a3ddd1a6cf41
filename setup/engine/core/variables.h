#pragma once
// The engine's access to the variable store of the state it is handed: reads and writes with a
// context text, expansion of references, text booleans, the "$NEWLINE$" marker and the comma text in
// which the whole store crosses to plug-ins and the installer thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace pkw {

struct EngineState;
struct SetupPaths;

// Writers name themselves: statements pass their command name followed by " Action".
inline constexpr std::string_view kContextInitialization = "Initialization";
inline constexpr std::string_view kContextInjectOverride = "Inject Override Command Line";
// What GetVariableValueNX gives for an undefined variable.
inline constexpr std::string_view kUndefinedValueNX = "$QARNNX$";
inline constexpr std::string_view kNewlineMarker = "$NEWLINE$";

// The names whose values stay out of logs: MSIHIDDENPROPERTIES, then the run's secret
// variable names, ";" between them.
std::string HiddenPropertyNames(const EngineState& state);

// '' when undefined.
std::string GetVariable(const EngineState& state, std::string_view name);
// An empty name does nothing; a defined name is written through SetVariable (so the silent
// override lock applies), an undefined one is defined.
void DefineVariable(EngineState& state, std::string_view name, std::string_view value, std::string_view context);
// In the state's silent mode the name is upper-cased, and a name given on its command line keeps
// its value against every write whose context is not "Inject Override Command Line".
void SetVariable(EngineState& state, std::string_view name, std::string_view value, std::string_view context);
bool IsVariableDefined(const EngineState& state, std::string_view name);
void ClearVariables(EngineState& state);

std::string ExpandVariables(const EngineState& state, std::string_view text);
// Values inserted in double quotes; for expressions.
std::string ExpandVariablesQuoted(const EngineState& state, std::string_view text);
// Expansion, then doubled backslashes made single (a run of n becomes ceil(n/2)), keeping the
// two leading backslashes of a UNC path.
std::string ExpandPath(const EngineState& state, std::string_view text);

// The variable named by NAME or $NAME$, expanded; '' (or "$QARNNX$") when undefined.
std::string GetVariableValue(const EngineState& state, std::string_view reference);
std::string GetVariableValueNX(const EngineState& state, std::string_view reference);

// True for "TRUE" in any letter case and for "-1"; every other text is false.
bool TextToBool(std::string_view text);
std::string BoolToText(bool value);

// "$NEWLINE$" in any letter case -> CR LF, and CR LF -> "$NEWLINE$" (a lone CR or LF stays).
std::string NewlineMarkersToCrLf(std::string_view text);
std::string CrLfToNewlineMarkers(std::string_view text);

// The whole store as the comma text name, value, name, value ... in table order.
std::string ExportVariables(const EngineState& state);
// Replaces the whole store by the pairs of a comma text, under the store's lock. A text that
// holds no pair, has an unclosed quote or junk after a closing quote, an odd number of items
// or an empty name is refused and the store is kept; the result says whether it was taken.
bool ImportVariables(EngineState& state, std::string_view text);

// SupportDir + name + ".dfm".
std::string DialogFilePath(const SetupPaths& paths, std::string_view dialogName);
// Takes the next dotted part off the front of a version text: "6.1.7600.16385" gives 6, 1,
// 7600, 16385 and then 0. A part before a dot that is no integer raises EConvertError and
// leaves the text as it was; a last part that is no integer reads as 0.
int32_t NextVersionPart(std::string& text);

}  // namespace pkw
