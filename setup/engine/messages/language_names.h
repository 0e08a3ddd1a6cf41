#pragma once
// The languages the setup program knows by name, and their Windows language ids (LCIDs).
#include <string>
#include <string_view>

#include "seams/language_system.h"

namespace pkw {

// The LCID of a known language name (ignoring letter case) as decimal text; "1033" (English)
// for every other name.
std::string LanguageNameToLCID(std::string_view name);

// The known name of an LCID, mixed case. Other LCIDs: the language Windows names for the
// locale when that is a known language other than English ("German" for 2055); '' otherwise,
// and '' for 0 or a negative id.
std::string LCIDToLanguageName(int lcid, ILanguageSystem& system);

// The name of the user's language as language files name their blocks.
std::string UserLanguageName(ILanguageSystem& system);

}  // namespace pkw
