#pragma once
// Statements that compute texts and numbers into variables: "Set Variable", "Convert Case",
// "Replace String", "Parse String" and "Mathematics".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine_state.h"

namespace pkw {

// One "Mathematics" operation on the expanded operand texts; empty when it fails (a text that
// is no integer, division by zero, an empty text for op 11, an unknown operation). The random
// operations seed and move on random.
std::optional<std::string> Calculate(StatementMemory::MathRandom& random, std::string_view operation,
                                     std::string_view a, std::string_view b);

// "Replace String" on a value: the first or every occurrence of find, by bytes or ignoring
// letter case; inserted text is not searched again.
std::string ReplaceText(const std::string& value, const std::string& find, const std::string& replacement,
                        bool ignoreCase, bool all);

struct ParsedParts {
  std::string left;
  std::string right;
};
// "Parse String" on an expanded text and delimiter (or count) by mode "0".."3". searchText and
// searchDelimiter are the texts searched (lowered when the search ignores case); the parts are
// cut from text. A mode that is no integer raises EConvertError.
ParsedParts ParseText(const std::string& text, const std::string& searchText, const std::string& searchDelimiter,
                      std::string_view mode);

}  // namespace pkw
