#pragma once
// Control codes in "TvDraft.ini" are written in caret notation: ^[ is ESC, ^@ NUL, ^M CR...
#include <string>
#include <string_view>

namespace tvdraft {

// At a caret the caret goes; the character now in its place, when its code is 64 or more,
// becomes its code minus 64. "^1" gives "1", a trailing caret is dropped.
std::string DecodeCaret(std::string_view value);

}  // namespace tvdraft
