#include "core/engine_state.h"

#include "core/variables.h"

namespace pkw {

TVariableManager ScriptVariables(false, true);

namespace {

int startCount = 0;

}  // namespace

EngineState& Engine() {
  static EngineState state;
  return state;
}

void ResetEngineState(EngineState& state) {
  state = EngineState{};
  ScriptVariables.Clear();
  BindVariableWrites(&state.run);
}

void InitializeScriptExec(EngineState& state) {
  if (startCount++ == 0) ResetEngineState(state);
}

void FinalizeScriptExec(EngineState& state) {
  if (startCount > 0 && --startCount == 0) ResetEngineState(state);
}

}  // namespace pkw
