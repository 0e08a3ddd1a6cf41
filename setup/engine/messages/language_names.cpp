/*
 * Maps language names to LCIDs and back through one fixed table, searched in order, with names
 * compared ignoring case. An unknown name falls back to English. An LCID missing from the table is
 * resolved through the English language name the system reports for its locale.
 */
#include "messages/language_names.h"

#include <string>

#include "portable/string_list.h"

namespace pkw {

namespace {

struct KnownLanguage {
  const char* name;
  int lcid;
};

// "Portugese" is spelled so in language files and translation file names.
constexpr KnownLanguage kLanguages[] = {
    {"Arabic", 1025},
    {"Catalan", 1027},
    {"Chinese (Taiwan)", 1028},
    {"Chinese (PRC)", 2052},
    {"Czech", 1029},
    {"Danish", 1030},
    {"German", 1031},
    {"Greek", 1032},
    {"English", 1033},
    {"Spanish", 3082},
    {"Estonian", 1061},
    {"Finnish", 1035},
    {"French", 1036},
    {"Hebrew", 1037},
    {"Hungarian", 1038},
    {"Italian", 1040},
    {"Japanese", 1041},
    {"Korean", 1042},
    {"Lithuanian", 1063},
    {"Latvian", 1062},
    {"Dutch", 1043},
    {"Norwegian", 1044},
    {"Polish", 1045},
    {"Portugese (Brazil)", 1046},
    {"Portugese (Portugal)", 2070},
    {"Romanian", 1048},
    {"Russian", 1049},
    {"Croatian", 1050},
    {"Slovak", 1051},
    {"Swedish", 1053},
    {"Thai", 1054},
    {"Turkish", 1055},
    {"Slovenian", 1060},
    {"Vietnamese", 1066},
    {"Basque", 1069},
};

constexpr int kEnglishLcid = 1033;

const KnownLanguage* FindByName(std::string_view name) {
  for (const auto& language : kLanguages)
    if (winlib::AnsiSameText(language.name, name)) return &language;
  return nullptr;
}

const KnownLanguage* FindByLcid(int lcid) {
  for (const auto& language : kLanguages)
    if (language.lcid == lcid) return &language;
  return nullptr;
}

}  // namespace

std::string LanguageNameToLCID(std::string_view name) {
  const KnownLanguage* language = FindByName(name);
  // An unknown name yields "1033" rather than an empty string, so callers always get a number.
  return std::to_string(language ? language->lcid : kEnglishLcid);
}

std::string LCIDToLanguageName(int lcid, ILanguageSystem& system) {
  if (const KnownLanguage* language = FindByLcid(lcid)) return language->name;
  if (lcid <= 0) return {};
  // For an LCID missing from the table, the locale's English language name is matched against the
  // table; a match on English itself still gives ''.
  const KnownLanguage* language = FindByName(system.LocaleEnglishLanguageName(lcid));
  if (!language || language->lcid == kEnglishLcid) return {};
  return language->name;
}

std::string UserLanguageName(ILanguageSystem& system) {
  return LCIDToLanguageName(system.DefaultLangID(true, false), system);
}

}  // namespace pkw
