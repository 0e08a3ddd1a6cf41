#include "core/engine_state.h"

namespace pkw {

namespace {

// Nesting of InitializeScriptExec/FinalizeScriptExec, which the exported entries call without
// a state of their own to keep it in.
int startCount = 0;

}  // namespace

EngineState& Engine() {
  static EngineState state;
  return state;
}

void ResetEngineState(EngineState& state) { state = EngineState{}; }

void InitializeScriptExec(EngineState& state) {
  if (startCount++ == 0) ResetEngineState(state);
}

void FinalizeScriptExec(EngineState& state) {
  if (startCount > 0 && --startCount == 0) ResetEngineState(state);
}

}  // namespace pkw
