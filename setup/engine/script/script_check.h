#pragma once
// The check of a whole install script before it runs: balanced blocks, labels, required
// parameters, expressions, declared variables and wizard loops. Along the way it declares
// every variable some statement writes, in the state's variable store.
#include <string>

#include "core/engine_state.h"

namespace pkw {

// Result of a block balance failure, which belongs to no single statement.
inline constexpr int kBlockBalanceFailure = 2147483644;

// -1 when the script passed (message "Script compiled successfully"); else the 0-based index
// of the failing statement (or kBlockBalanceFailure) and the failure text in message.
int CompileScript(EngineState& state, std::string& message);
int CompileStatements(EngineState& state, std::string& message);

}  // namespace pkw
