#pragma once
// Integers written in script texts and version numbers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace pkw {

// Leading blanks, an optional sign, then decimal digits, or hexadecimal digits after "$" or
// "0x"/"0X" (up to eight; values above $7FFFFFFF read as negative 32-bit numbers). Nothing may
// follow. Empty when the text is no integer or does not fit 32 bits.
std::optional<int32_t> TryStrToInt(std::string_view text);

// TryStrToInt, raising EConvertError "'<text>' is not a valid integer value" on failure.
int32_t StrToInt(std::string_view text);

int32_t StrToIntDef(std::string_view text, int32_t def);

// The same syntax for 64-bit integers (up to sixteen hexadecimal digits).
std::optional<int64_t> TryStrToInt64(std::string_view text);
int64_t StrToInt64(std::string_view text);

}  // namespace pkw
