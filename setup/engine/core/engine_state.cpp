#include "core/engine_state.h"

namespace pkw {

TVariableManager ScriptVariables(false, true);

namespace {

int startCount = 0;

}  // namespace

EngineState& Engine() {
  static EngineState state;
  return state;
}

void ResetEngineState() {
  Engine() = EngineState{};
  ScriptVariables.Clear();
}

void InitializeScriptExec() {
  if (startCount++ == 0) ResetEngineState();
}

void FinalizeScriptExec() {
  if (startCount > 0 && --startCount == 0) ResetEngineState();
}

}  // namespace pkw
