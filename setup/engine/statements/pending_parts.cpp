#include "statements/pending_parts.h"

namespace pkw::pending {

void RunPluginCommand(TScriptRun&) {}

void PrepareWebMedia(IHost&, std::string_view) {}

}  // namespace pkw::pending
