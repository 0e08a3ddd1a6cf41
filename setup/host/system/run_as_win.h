#pragma once
// Starting a command line directly, as the current user or, after a logon, as another user
// who then also gets access to this window station and desktop for as long as the program
// runs.
#include <cstdint>

#include "seams/processes.h"

namespace pkw {

// The program's exit code (STILL_ACTIVE without wait while it runs) or one of the kRunAs
// failure codes. The password is wiped as soon as the logon has used it. The access entries a
// logon adds are removed after the wait; without wait, once the program has ended.
int32_t RunAsUser(RunAsRequest& request);

}  // namespace pkw
