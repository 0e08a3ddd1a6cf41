/*
 * Gives web-media preparation a body that accepts every block without acting.
 */
#include "statements/pending_parts.h"

namespace pkw::pending {

// Returns at once and raises nothing, whatever block is named.
void PrepareWebMedia(IHost&, std::string_view) {}

}  // namespace pkw::pending
