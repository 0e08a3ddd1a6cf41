#pragma once
// Integers as "TvDraft.ini" and the IP port field write them.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tvdraft {

// Optional leading blanks and sign, then decimal digits, or hexadecimal digits after "$",
// "0x" or "0X". Nothing else may follow. Empty when unreadable or outside 32 bits.
std::optional<int32_t> ParseInt(std::string_view text);

// ParseInt, or `def` when the text is not an integer.
int32_t ParseIntDef(std::string_view text, int32_t def);

}  // namespace tvdraft
