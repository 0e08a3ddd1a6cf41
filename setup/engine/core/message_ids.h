#pragma once
// The number of every setup message, declared once from the catalogue message_ids.def.
// Entries run from 1 to kSetupMessageCount; 0 names no message.

namespace pkw {

enum SetupMessageId : int {
  kMessageNone = 0,
#define SETUP_MESSAGE(name, blockLine, english) kMessage##name,
#include "core/message_ids.def"
#undef SETUP_MESSAGE
  kSetupMessageEnd
};

inline constexpr int kSetupMessageCount = kSetupMessageEnd - 1;

}  // namespace pkw
