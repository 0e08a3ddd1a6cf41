#pragma once
// Stand-ins for engine parts that are built separately: web media.
// Each does the least the interpreter needs so that a script runs; the real parts replace
// these functions one by one, keeping their shape.
#include <string>
#include <string_view>

#include "seams/host.h"

namespace pkw {

namespace pending {

// Makes a web media block available (media mode 2); raises an error when it cannot.
void PrepareWebMedia(IHost& host, std::string_view block);

}  // namespace pending
}  // namespace pkw
