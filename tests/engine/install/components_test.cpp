// The component lists: definition, selection, sizes and the disk figures.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <optional>
#include <string>

#include "component_fixture.h"
#include "core/errors.h"
#include "core/int_text.h"

namespace pkw::test {
namespace {

using ::testing::ElementsAre;

// Names match regardless of case: the second definition keeps the first spelling and the first
// choice, replaces the description, and adds a ("Program", "0") size pair.
TEST_F(ComponentTest, DefiningAgainKeepsTheChoiceAndReplacesTheDescription) {
  DefineComponent(engine.components, "Program", "first", true);
  DefineComponent(engine.components, "PROGRAM", "second", false);
  EXPECT_THAT(ComponentNamesOf(engine.components), ElementsAre("Program"));
  EXPECT_TRUE(IsComponentSelected(engine.components, "program"));
  EXPECT_EQ(GetComponentDescription(engine.components, "Program"), "second");
  EXPECT_THAT(ComponentSizeLines(engine.components), ElementsAre("Program", "0"));
}

TEST_F(ComponentTest, DefiningFillsListsLoadedShortAndKeepsLoadedChoices) {
  // As a state file may leave them: fewer selections than names, no descriptions.
  AddLoadedComponent(engine.components, "A", false);
  AddLoadedComponent(engine.components, "B", kNoChoice);
  AddLoadedComponent(engine.components, "C", kNoChoice);
  // Fixture helper that sets the size lines as alternating names and sizes.
  Sizes({"DEFAULT", "0", "b", "7"});
  DefineComponent(engine.components, "A", "about A", true);
  DefineComponent(engine.components, "C", "about C", false);
  EXPECT_THAT(ChoicesOf(engine.components), ElementsAre(false, kNoChoice, false));
  EXPECT_EQ(GetComponentDescription(engine.components, "A"), "about A");
  EXPECT_EQ(GetComponentDescription(engine.components, "C"), "about C");
  EXPECT_EQ(GetComponentDescription(engine.components, "B"), "");
  EXPECT_EQ(GetComponentDescription(engine.components, "Missing"), "");
  EXPECT_FALSE(IsComponentSelected(engine.components, "B"));  // no choice reads as not selected
  DefineComponent(engine.components, "B", "", true);
  EXPECT_TRUE(IsComponentSelected(engine.components, "B"));
  // Size names may differ in case; only names without an entry get ("name", "0").
  EXPECT_THAT(ComponentSizeLines(engine.components), ElementsAre("DEFAULT", "0", "b", "7", "A", "0", "C", "0"));
}

// A name in DeletedComponents reads as not selected whatever its choice; defining it again removes
// it from the deleted list but keeps the choice, which was set to false underneath.
TEST_F(ComponentTest, DeletedComponentsAreNotSelectedUntilDefinedAgain) {
  DefineComponent(engine.components, "Tools", "", true);
  engine.components.DeletedComponents.Add("TOOLS");
  EXPECT_TRUE(ComponentExists(engine.components, "Tools"));
  EXPECT_FALSE(IsComponentSelected(engine.components, "Tools"));
  SelectComponent(engine.components, "Tools", false);  // the choice still changes underneath
  DefineComponent(engine.components, "Tools", "", true);
  EXPECT_FALSE(IsComponentDeleted(engine.components, "Tools"));
  EXPECT_FALSE(IsComponentSelected(engine.components, "Tools"));
}

// Selection by name ignores case and never creates a missing component; selection by number
// addresses Entries by index, here 0 for A.
TEST_F(ComponentTest, SelectionByNameAndByNumber) {
  DefineComponent(engine.components, "A", "", false);
  SelectComponent(engine.components, "a", true);
  EXPECT_TRUE(IsComponentSelected(engine.components, "A"));
  SelectComponent(engine.components, "Missing", true);
  EXPECT_FALSE(ComponentExists(engine.components, "Missing"));
  SetComponentSelection(engine.components, 0, false);
  EXPECT_FALSE(IsComponentSelected(engine.components, "A"));
  // A node that stands for a path part has number 0; nothing to change.
  SetComponentSelection(engine.components, -1, true);
  // Index 1 is past the single entry, so like -1 it changes nothing.
  SetComponentSelection(engine.components, 1, true);
  EXPECT_THAT(ChoicesOf(engine.components), ElementsAre(false));
}

// Hidden matches the exact name ignoring case; the "or parent" checks also match any name that
// starts with a listed name followed by a backslash, so "Programs\Help" is not under "Program",
// while "PROGRAM\Help\Deep" is even though it was never defined.
TEST_F(ComponentTest, HiddenAndLockedCoverTheNameAndEveryParent) {
  for (std::string_view name : {"Program", "Program\\Help", "Docs\\Api"})
    DefineComponent(engine.components, name, "", true);
  engine.components.HiddenComponents.Add("program");
  engine.components.LockedComponents.Add("Docs\\API");
  engine.components.DeletedComponents.Add("Program");
  struct Case {
    const char* name;
    bool hidden, hiddenOrParent, lockedOrParent;
  };
  const Case cases[] = {
      {"Program", true, true, false},
      {"PROGRAM\\Help\\Deep", false, true, false},
      {"Programs\\Help", false, false, false},
      {"Docs", false, false, false},
      {"Docs\\Api", false, false, true},
      {"Docs\\Api\\Samples", false, false, true},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsComponentHidden(engine.components, c.name), c.hidden) << c.name;
    EXPECT_EQ(IsComponentOrParentHidden(engine.components, c.name), c.hiddenOrParent) << c.name;
    EXPECT_EQ(IsComponentOrParentLocked(engine.components, c.name), c.lockedOrParent) << c.name;
  }
  // Deleted applies to the named component only.
  EXPECT_TRUE(IsComponentDeleted(engine.components, "Program"));
  EXPECT_FALSE(IsComponentDeleted(engine.components, "Program\\Help"));
}

// Leading spaces, a sign, the "$" and "0x" hex prefixes are accepted; trailing text or exponents
// are not. Decimal values outside int64 give nullopt, while up to 16 hex digits wrap, so
// 0xFFFFFFFFFFFFFFFF reads as -1 and a seventeenth digit overflows.
TEST_F(ComponentTest, SizeTexts) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"0", 0},
      {"  1112906", 1112906},
      {"+5", 5},
      {"-2048", -2048},
      {"5000000000", 5000000000},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$10", 16},
      {"0xFFFFFFFFFFFFFFFF", -1},
      {"0x10000000000000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"12 ", std::nullopt},
      {"1e6", std::nullopt},
      {"lots", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TryStrToInt64(text), value) << text;
}

TEST_F(ComponentTest, SizesAreReadFromNameEntriesOnly) {
  // The lines pair up: "100" is the size of DEFAULT and the name of the next pair; a name
  // without its size line is dropped.
  Sizes({"DEFAULT", "100", "100", "7", "Broken", "lots", "Dangling"});
  // Name lookup ignores case.
  EXPECT_EQ(GetComponentSize(engine.components, "Default"), 100);
  EXPECT_EQ(GetComponentSize(engine.components, "100"), 7);
  // "7" stands at a size position, so it is no name and gets 0.
  EXPECT_EQ(GetComponentSize(engine.components, "7"), 0);
  EXPECT_EQ(GetComponentSize(engine.components, "Missing"), 0);
  EXPECT_EQ(GetComponentSize(engine.components, "Dangling"), 0);
  // A broken size raises only when its entry is looked up, with the text quoted in the message.
  try {
    GetComponentSize(engine.components, "broken");
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'lots' is not a valid integer value");
  }
}

// A name found at a name position has its size replaced in place, keeping its spelling; a name
// found nowhere, or only at a size position as "B" here, gets a new pair at the end.
TEST_F(ComponentTest, SettingASizeReplacesItsEntryOrAppendsAPair) {
  Sizes({"A", "1", "100", "B"});
  SetComponentSize(engine.components, "a", 5000000000);
  SetComponentSize(engine.components, "New", -3);
  SetComponentSize(engine.components, "B", 9);  // "B" at an odd position is a size, not a name
  EXPECT_THAT(ComponentSizeLines(engine.components), ElementsAre("A", "5000000000", "100", "B", "New", "-3", "B", "9"));
}

// Selected size is 1000 for the predefined component plus 2000 for A, matched to "a" regardless of
// case; B is not selected and C is deleted, so 3000.
TEST_F(ComponentTest, RequiredSpaceCountsSelectedNotDeletedComponentsLessTheInstalledSize) {
  Sizes({"QARN-PREDEF-COMPONENT", "1000", "a", "2000", "B", "4000", "C", "8000"});
  DefineComponent(engine.components, kPredefinedComponent, "", true);
  DefineComponent(engine.components, "A", "", true);
  DefineComponent(engine.components, "B", "", false);
  DefineComponent(engine.components, "C", "", true);
  engine.components.DeletedComponents.Add("C");
  EXPECT_EQ(GetSelectedSize(engine.components), 3000);
  EXPECT_EQ(GetRequiredSpace(engine.components), 3000);

  // A maintenance run that selects nothing new: what is installed already needs no space.
  engine.components.InstalledSize = 5048;
  // Required space is the selected size less InstalledSize: 3000 - 5048 = -2048, and a negative
  // figure is shown in bytes.
  EXPECT_EQ(GetRequiredSpace(engine.components), -2048);
  EXPECT_EQ(FormatRequiredSpace(engine), "-2,048 bytes");
  // FormatComponentSize reads the size whether or not the component is selected, so B, which is
  // off, still shows 4,000 bytes.
  EXPECT_EQ(FormatComponentSize(engine, "b"), "4,000 bytes");
}

// A broken size is parsed only once its component is selected, so the unselected sum is 0 and the
// selected one throws.
TEST_F(ComponentTest, RequiredSpaceRaisesForABrokenSizeOfASelectedComponent) {
  Sizes({"A", "many"});
  DefineComponent(engine.components, "A", "", false);
  EXPECT_EQ(GetRequiredSpace(engine.components), 0);
  SelectComponent(engine.components, "A", true);
  EXPECT_THROW(GetRequiredSpace(engine.components), EConvertError);
}

// Below 1048576 the figure stays in bytes with thousands separators; up to 1073741823 it is bytes
// / 1024 truncated, so 1073741823 gives 1,048,575 KB; beyond that bytes / 1048576, so INT64_MAX
// gives 8,796,093,022,207 MB. Negative values always stay in bytes.
TEST_F(ComponentTest, FormatSize) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1000, "1,000 bytes"},
      {1048575, "1,048,575 bytes"},
      {1048576, "1,024 KB"},
      {5242880, "5,120 KB"},
      {1073741823, "1,048,575 KB"},
      {1073741824, "1,024 MB"},
      {-2048, "-2,048 bytes"},
      {-5242880, "-5,242,880 bytes"},
      {INT64_MAX, "8,796,093,022,207 MB"},
      {INT64_MIN, "-9,223,372,036,854,775,808 bytes"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatSize(engine.messages, bytes), text) << bytes;
}

TEST_F(ComponentTest, SizeUnitsFollowTheMessageTable) {
  SetupMessageTable table = DefaultSetupMessages();
  // Table entries 6, 7 and 8 (1-based, hence the - 1) give the byte, KB and MB unit names.
  table[6 - 1] = "Byte";
  table[7 - 1] = "kB";
  table[8 - 1] = "Mo";
  engine.messages.Replace(table);
  EXPECT_EQ(FormatSize(engine.messages, 12), "12 Byte");
  EXPECT_EQ(FormatSize(engine.messages, 2097152), "2,048 kB");
  EXPECT_EQ(FormatSize(engine.messages, 2147483648), "2,048 Mo");
}

struct FreeSpaceQuery {
  static inline std::string asked;
  static int64_t Answer(std::string_view path) {
    asked = std::string(path);
    return 10485760;
  }
};

// With an empty TARGETDIR the free space is -1 and the query is never called, so the remainder is
// -1 - 2097152 = -2097153; once TARGETDIR expands $DRIVE$ to "D:\App", 10485760 - 2097152 =
// 8388608, shown as 8,192 KB.
TEST_F(ComponentTest, FreeAndRemainingSpaceOfTheTargetFolder) {
  FreeSpaceQuery::asked.clear();
  Sizes({"A", "2097152"});
  DefineComponent(engine.components, "A", "", true);
  DefineVariable(engine, "TARGETDIR", "", "Test");
  EXPECT_EQ(GetTargetFreeSpace(engine, FreeSpaceQuery::Answer), -1);
  EXPECT_EQ(FreeSpaceQuery::asked, "");  // no folder, no question
  EXPECT_EQ(FormatRemainingSpace(engine, FreeSpaceQuery::Answer), "-2,097,153 bytes");

  DefineVariable(engine, "DRIVE", "D:", "Test");
  SetVariable(engine, "TARGETDIR", "$DRIVE$\\App", "Test");
  EXPECT_EQ(GetTargetFreeSpace(engine, FreeSpaceQuery::Answer), 10485760);
  EXPECT_EQ(FreeSpaceQuery::asked, "D:\\App");
  EXPECT_EQ(GetRemainingSpace(engine, FreeSpaceQuery::Answer), 8388608);
  EXPECT_EQ(FormatFreeSpace(engine, FreeSpaceQuery::Answer), "10,240 KB");
  EXPECT_EQ(FormatRemainingSpace(engine, FreeSpaceQuery::Answer), "8,192 KB");
}

// Clearing empties the entries and the deleted, hidden and locked lists but leaves the size lines
// untouched.
TEST_F(ComponentTest, ClearingKeepsTheSizes) {
  DefineComponent(engine.components, "A", "about", true);
  for (winlib::TStringList* list :
       {&engine.components.DeletedComponents, &engine.components.HiddenComponents, &engine.components.LockedComponents})
    list->Add("A");
  ClearComponents(engine.components);
  EXPECT_TRUE(engine.components.Entries.empty());
  for (const winlib::TStringList* list :
       {&engine.components.DeletedComponents, &engine.components.HiddenComponents, &engine.components.LockedComponents})
    EXPECT_EQ(list->Count(), 0);
  EXPECT_THAT(ComponentSizeLines(engine.components), ElementsAre("A", "0"));
}

}  // namespace
}  // namespace pkw::test
