#pragma once
// A second instance hands its command line to the running one and ends.
#include <string>

namespace tvdraft {

// The exit code of a second instance that could not hand its job over: no running instance
// showed its server window, or took the job, within the waits below.
inline constexpr int kExitJobNotHandedOver = 1;

// Sends `job` (the joined arguments) to the running instance's server window. When that
// instance is still starting, waits up to `windowWaitMs` for its window to appear, then up to
// `answerWaitMs` for it to take the job. True only when it answered that it took the job.
bool ForwardJob(const std::string& job, unsigned windowWaitMs, unsigned answerWaitMs);

}  // namespace tvdraft
