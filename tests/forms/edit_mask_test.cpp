// The masked edit's mask: what it shows for a value, which typed characters it takes and
// where they land (literals kept in place), and the value read back.
#include "forms/stream/edit_mask.h"

#include <gtest/gtest.h>

namespace pkw::forms {
namespace {

TEST(EditMask, TypingFillsThePositionsThatTakeTheCharacter) {
  struct Row {
    const char* what;
    const char* mask;
    const char* start;  // the value shown first
    const char* typed;
    const char* shown;
    const char* refused;  // the typed characters the mask did not take
    const char* value;
  };
  const Row rows[] = {
      {"digits only: letters refused, the literal kept", "000-000;1;_", "", "12a3b45", "123-45_", "ab", "123-45 "},
      {"a complete mask takes nothing more", "00;1;_", "", "1234", "12", "34", "12"},
      {"letters turned to upper case", ">LL-00;1;_", "", "ab12", "AB-12", "", "AB-12"},
      {"a value carrying its literals is placed as typed", "00/00/0000;1;_", "12/05/2026", "", "12/05/2026", "",
       "12/05/2026"},
      {"an escaped mask character is a literal", "\\000;1;*", "", "12", "012", "", "012"},
      {"the blank character of the mask", "999;1;#", "", "", "###", "", ""},
      {"no mask: the value as it is", "", "free text", "", "free text", "", "free text"},
  };
  for (const Row& row : rows) {
    const EditMask mask(row.mask);
    std::string shown = mask.Format(row.start);
    size_t caret = mask.NextInput(0);
    std::string refused;
    for (const char* c = row.typed; *c; ++c)
      if (!mask.Type(shown, caret, *c)) refused += *c;
    EXPECT_EQ(shown, row.shown) << row.what;
    EXPECT_EQ(refused, row.refused) << row.what;
    EXPECT_EQ(mask.Value(shown), row.value) << row.what;
  }
}

}  // namespace
}  // namespace pkw::forms
