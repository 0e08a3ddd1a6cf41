#pragma once
// The workers of "Run Program" (TRunApp: a shell start) and "Run Program As" (TRunAs: a direct
// start, as another user when one is named). Each starts its program and, when asked, waits for
// it; then it publishes its result and wakes the thread that started it.
#include <memory>

#include "seams/processes.h"

namespace pkw {

std::unique_ptr<IProgramRun> StartRunApp(const RunAppRequest& request);
std::unique_ptr<IProgramRun> StartRunAs(const RunAsRequest& request);

}  // namespace pkw
