#pragma once
// Reading the install script's model (the ScriptModel in the engine state): statement
// parameters, command headers, compiler variables and variable references.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_state.h"
#include "portable/string_list.h"

namespace pkw {

// The statements of a script stored as parallel lists, one line per statement (commands, ids,
// flags with "C" for a disabled one, media), and its parameter lines: a statement's block opens
// with its own id line and runs up to the next block or the end. A statement whose id opens no
// block has no parameters.
std::vector<Statement> BuildStatements(const std::vector<std::string>& commands, const std::vector<std::string>& ids,
                                       const std::vector<std::string>& flags, const std::vector<std::string>& media,
                                       const std::vector<std::string>& parameters);

// The header written before the line k in CommandHeaders. A missing header raises
// EScriptError "Unable to obtain command headers. Please rebuild your project." unless
// QuietHeaderLookup is set.
std::string GetCommandHeader(const EngineState& state, int k);

// Every #NAME# replaced by its compiler variable's value, ignoring letter case, pair by pair in
// list order. When the result holds "$" and changed, the whole walk runs again, at most
// kMaxCompilerVariableWalks times in all. Replacing stops where the text would outgrow
// kMaxCompilerExpansionBytes; the rest then stays as written.
inline constexpr int kMaxCompilerVariableWalks = 8;
inline constexpr size_t kMaxCompilerExpansionBytes = 1u << 20;
std::string ExpandCompilerVariables(const ScriptModel& script, std::string_view text);

// "$NAME$" -> NAME; any other text -> ''.
std::string StripVariableMarks(std::string_view text);

// Whether a parameter names a defined variable: as $NAME$, or (referenceOnly false) as the
// plain name. With referenceOnly, a text that is no $NAME$ reference passes.
bool CheckVariableReference(const EngineState& state, std::string_view text, bool referenceOnly);

}  // namespace pkw
