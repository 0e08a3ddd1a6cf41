#pragma once
// How TvDraft compares names and keys (printer names, ports, ini sections and keys, job
// switches): without regard to the case of the ASCII letters, the same on both sides.
#include <string>
#include <string_view>

#include "portable/string_list.h"

namespace tvdraft {

inline bool SameText(std::string_view a, std::string_view b) { return winlib::AsciiSameText(a, b); }
// The dialog list's order: punctuation between 'Z' and 'a' sorts before the letters.
bool LessText(std::string_view a, std::string_view b);
// The text folded as SameText folds it: SameText(a, b) exactly when the foldings are equal.
std::string FoldCase(std::string_view s);

}  // namespace tvdraft
