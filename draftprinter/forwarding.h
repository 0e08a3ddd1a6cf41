#pragma once
// A second instance hands its command line to the running one and ends.
#include <string>

namespace tvdraft {

// Sends `job` (the joined arguments) to the running instance's server window. When that
// instance is still starting, waits up to `waitMs` for its window to appear. False when no
// window was found; the answer of the running instance is not looked at.
bool ForwardJob(const std::string& job, unsigned waitMs);

}  // namespace tvdraft
