// The recording helpers: queue and ".par" lines, the initial "A" records, the shortcut's
// short-and-long name and the 64-bit view and redirection helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_fixture.h"
#include "engine_fixture.h"
#include "fake_system.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"

namespace pkw::test {
namespace {

using RecordedActions = ActionTest;

TEST(ShortAndLongNameTest, SixCharactersTrimmedThenTheWholeName) {
  const std::pair<const char*, const char*> cases[] = {
      {"My Application", "My App~1|My Application"}, {"Editor", "Editor~1|Editor"},        {"Ed", "Ed~1|Ed"},
      {"  Ab cdefg", "Ab c~1|  Ab cdefg"},           {"Tools Menu", "Tools~1|Tools Menu"}, {"", "~1|"},
  };
  // The first six characters, trimmed of spaces, get "~1", then "|" and the whole name: "  Ab
  // cdefg" gives "  Ab c", trimmed to "Ab c", and an empty name gives "~1|".
  for (const auto& [name, expected] : cases) EXPECT_EQ(ShortAndLongName(name), expected) << name;
}

TEST_F(RecordedActions, PropertyIsQueuedAndWrittenAsTwoParLinesWithNewlineMarkers) {
  // Qualified: the test class has a RecordProperty of its own.
  pkw::RecordProperty(engine, "P0000000A_1", "line one\r\nline two");
  // The line break in the first value becomes the $NEWLINE$ marker; both calls queue a pair, but
  // only RecordProperty adds its name and value lines to ParLines.
  RecordMsiProperty(engine, "ProductLanguage", "1031");
  EXPECT_EQ(QueuedProperties(engine), (Lines{"P0000000A_1=line one$NEWLINE$line two", "ProductLanguage=1031"}));
  EXPECT_EQ(engine.recorded.ParLines.Lines(), (Lines{"P0000000A_1", "line one$NEWLINE$line two"}));
}

TEST_F(RecordedActions, InitialRecordsOnlyForStatementsWithAHeaderAndTheLookupIsLoudAgain) {
  Header(1, "D5C74851");
  Header(3, "0000ABCD");
  // Of four statements only 1 and 3 have headers, so two records come out, each "A" plus the
  // header with the value FALSE, both queued and written as name and value lines.
  RecordInitialActions(engine, 4);
  EXPECT_EQ(QueuedProperties(engine), (Lines{"AD5C74851=FALSE", "A0000ABCD=FALSE"}));
  EXPECT_EQ(engine.recorded.ParLines.Lines(), (Lines{"AD5C74851", "FALSE", "A0000ABCD", "FALSE"}));
  // The lookups ran quietly inside the call, but the flag is off again afterwards, so asking for
  // statement 0, which has no header, throws.
  EXPECT_FALSE(engine.run.QuietHeaderLookup);
  EXPECT_THROW(GetCommandHeader(engine, 0), std::exception);
}

TEST_F(RecordedActions, TheEngineResetClearsPlatformSwitchesQueueAndEditLists) {
  engine.recorded.PackagePlatformMode = "x64";
  engine.recorded.NewInstanceTransform = engine.recorded.ComponentIdsRegenerated = true;
  engine.recorded.RegistryViewFlag = kKeyWow64_64Key;
  RecordMsiProperty(engine, "X", "1");
  engine.recorded.AdvertisedShortcutEdits.Add("a");
  engine.recorded.AdvertisedFileTypeEdits.Add("b");
  // After the reset the mode is back to Win32, so Is64BitMode is false, and the view flag, the
  // queue and both edit lists are empty.
  ResetEngineState(engine);
  EXPECT_EQ(engine.recorded.PackagePlatformMode, "Win32");
  EXPECT_FALSE(Is64BitMode(engine));
  EXPECT_FALSE(engine.recorded.NewInstanceTransform);
  EXPECT_FALSE(engine.recorded.ComponentIdsRegenerated);
  EXPECT_EQ(engine.recorded.RegistryViewFlag, 0u);
  EXPECT_EQ(engine.recorded.PropertyQueueNames.Count() + engine.recorded.PropertyQueueValues.Count(), 0);
  EXPECT_EQ(engine.recorded.AdvertisedShortcutEdits.Count() + engine.recorded.AdvertisedFileTypeEdits.Count(), 0);
}

using RegistryViewTest = EngineTest;

TEST_F(RegistryViewTest, ViewAndRedirectionFollowWow64AndThe64BitMode) {
  struct Case {
    bool wow64;
    const char* platform;
    unsigned selected;
    unsigned forced;
    int redirectionOff;  // DisableFsRedirection reached the system
  };
  // Without WOW64 no view is chosen and redirection stays on; under WOW64 only the exact Win32
  // mode picks the 32-bit view and keeps redirection, any other mode picks the 64-bit view and
  // turns redirection off once, and forcing lands on the 32-bit view in every WOW64 case.
  const Case cases[] = {
      {false, "Win32", 0, 0, 0},
      {false, "x64", 0, 0, 0},
      {true, "Win32", kKeyWow64_32Key, kKeyWow64_32Key, 0},
      {true, "x64", kKeyWow64_64Key, kKeyWow64_32Key, 1},
      {true, "ia64", kKeyWow64_64Key, kKeyWow64_32Key, 1},
      // The mode is compared exactly: only "Win32" is the 32-bit mode.
      {true, "win32", kKeyWow64_64Key, kKeyWow64_32Key, 1},
  };
  for (const Case& c : cases) {
    // A fresh fake for each case starts at redirection depth 0, so each case counts only its own
    // disable and revert.
    FakeSystemProbes system;
    system.wow64 = c.wow64;
    engine.recorded.PackagePlatformMode = c.platform;
    SelectRegistryView(system, engine);
    EXPECT_EQ(engine.recorded.RegistryViewFlag, c.selected) << c.wow64 << c.platform;
    ForceRegistryView32(system, engine);
    EXPECT_EQ(engine.recorded.RegistryViewFlag, c.forced) << c.wow64 << c.platform;
    DisableFsRedirection(system, engine);
    EXPECT_EQ(system.redirectionDepth, c.redirectionOff) << c.wow64 << c.platform;
    RevertFsRedirection(system, engine);
    EXPECT_EQ(system.redirectionDepth, 0) << c.wow64 << c.platform;
  }
  // The engine is left in the Win32 mode with no view flag, as a reset leaves it.
  engine.recorded.PackagePlatformMode = "Win32";
  engine.recorded.RegistryViewFlag = 0;
}

}  // namespace
}  // namespace pkw::test
