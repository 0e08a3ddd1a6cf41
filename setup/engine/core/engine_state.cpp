/*
 * Resets the engine state and counts nested start-ups, so that only the first start and the last
 * close-down reset it.
 */
#include "core/engine_state.h"

namespace pkw {

void ResetEngineState(EngineState& state) {
  // The count survives the assignment: InitializeScriptExec has already counted this start, and
  // losing it would make the next nested start reset again.
  const int startCount = state.startCount;
  state = EngineState{};
  state.startCount = startCount;
}

void InitializeScriptExec(EngineState& state) {
  if (state.startCount++ == 0) ResetEngineState(state);
}

void FinalizeScriptExec(EngineState& state) {
  // A close-down without a matching start leaves the count at 0 and resets nothing.
  if (state.startCount > 0 && --state.startCount == 0) ResetEngineState(state);
}

}  // namespace pkw
