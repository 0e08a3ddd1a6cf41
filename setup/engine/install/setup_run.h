#pragma once
// A setup's run: the interpreter's statement loop with the installation model's steps around it
// (the installed instance found first, the patch take-over, the resume entry, the recorded
// actions, the engine cache), and the installed state saved at the end.
#include <string_view>

#include "core/engine_state.h"
#include "script/script_run.h"
#include "seams/host.h"

namespace pkw {

// The whole run: ExecuteScript, then the installed state is saved (also after an error, which
// then passes on).
void RunScript(IHost& host, EngineState& state, const StatementCallback& callback, std::string_view packagePath);
void ExecuteScript(IHost& host, EngineState& state, const StatementCallback& callback, std::string_view packagePath);

}  // namespace pkw
