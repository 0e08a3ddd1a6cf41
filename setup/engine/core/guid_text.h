#pragma once
// Product, revision and package codes: what makes one well formed before a key or a folder is
// built from it.
#include <string_view>

namespace pkw {

// A braced GUID: "{" 8-4-4-4-12 hexadecimal digits "}".
bool IsBracedGuid(std::string_view s);

}  // namespace pkw
