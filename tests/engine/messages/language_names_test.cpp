/*
 * Pins the two-way mapping between English language names and Windows locale ids, given as decimal
 * strings. Name lookup ignores case and falls back to "1033". Id lookup answers from the setup's
 * own table, and for some regional ids from the name the fake Windows reports, and yields an empty
 * string otherwise. FakeLanguageSystem stands in for Windows, and its englishNames map supplies
 * the names the system would report.
 */
#include <gtest/gtest.h>

#include "messages/language_names.h"
#include "language_test_support.h"

using namespace pkw;

namespace {

TEST(LanguageNames, NameToLcid) {
  // Lookup ignores letter case, as "german" and "CHINESE (PRC)" show. Every name outside the
  // table, the empty one included, gives "1033".
  const std::pair<const char*, const char*> cases[] = {
      {"German", "1031"},  {"german", "1031"}, {"CHINESE (PRC)", "2052"},       {"Portugese (Brazil)", "1046"},
      {"Spanish", "3082"}, {"Basque", "1069"}, {"Portuguese (Brazil)", "1033"},  // only the table's spelling is known
      {"Klingon", "1033"}, {"", "1033"},
  };
  for (auto [name, lcid] : cases) EXPECT_EQ(LanguageNameToLCID(name), lcid) << name;
}

TEST(LanguageNames, LcidToName) {
  pkw::testing::FakeLanguageSystem system;
  // Ids already in the table, like 1031, are answered without these names. 0 maps to German here,
  // yet its case below still expects an empty string.
  system.englishNames = {{2055, "German"}, {2057, "English"}, {3084, "French"}, {1081, "Hindi"}, {0, "German"}};
  const std::pair<int, const char*> cases[] = {
      {1031, "German"},  {2070, "Portugese (Portugal)"},
      {1033, "English"}, {2055, "German"},  // a regional locale: the language Windows names for it
      {3084, "French"},  {2057, ""},        // English (United Kingdom): English by way of Windows gives ''
      {1081, ""},                           // a language the setup does not know
      {9999, ""},                           // a locale Windows does not know
      {0, ""},                              // Windows could not report the language
  };
  for (auto [lcid, name] : cases) EXPECT_EQ(LCIDToLanguageName(lcid, system), name) << lcid;
}

TEST(LanguageNames, EveryTableNameRoundTrips) {
  pkw::testing::FakeLanguageSystem system;
  const char* names[] = {"Arabic",
                         "Catalan",
                         "Chinese (Taiwan)",
                         "Chinese (PRC)",
                         "Czech",
                         "Danish",
                         "German",
                         "Greek",
                         "English",
                         "Spanish",
                         "Estonian",
                         "Finnish",
                         "French",
                         "Hebrew",
                         "Hungarian",
                         "Italian",
                         "Japanese",
                         "Korean",
                         "Lithuanian",
                         "Latvian",
                         "Dutch",
                         "Norwegian",
                         "Polish",
                         "Portugese (Brazil)",
                         "Portugese (Portugal)",
                         "Romanian",
                         "Russian",
                         "Croatian",
                         "Slovak",
                         "Swedish",
                         "Thai",
                         "Turkish",
                         "Slovenian",
                         "Vietnamese",
                         "Basque"};
  // With englishNames left empty, each round trip goes through the table alone: name to id string,
  // std::stoi to int, and back to the same spelling. So no two table names may share an id.
  for (const char* name : names) EXPECT_EQ(LCIDToLanguageName(std::stoi(LanguageNameToLCID(name)), system), name);
}

}  // namespace
