/*
 * Drives SelectLanguageBeforeRun against a scratch support folder to pin how the setup picks its
 * language before a run: which files count as translations, which item the dialog preselects, and
 * what lands in LANGUAGE and the active language. The fixture writes the key file Demo.mtx, two
 * translations, and the map, original and shared files. FakeFiles lists folder contents in
 * reverse, so any name order must come from the selection code. FakeLanguageSystem records what
 * the dialog was offered and preselected and returns the scripted answer, std::nullopt standing
 * for cancel. TearDown restores every engine field SetUp changed and resets the language state.
 */
#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "messages/language_select.h"
#include "engine_fixture.h"
#include "language_test_support.h"
#include "core/script_model.h"
#include "core/variables.h"

using namespace pkw;

namespace {

// The support folder's own path holds "shared": only file names decide what a file is.
class LanguageSelectionTest : public pkw::test::EngineTest {
 protected:
  // Every test starts with the dialog enabled, a visible run and French as the script default, so
  // each test changes only the setting it is about.
  void SetUp() override {
    InitializeScriptExec(engine);
    engine.paths.SupportDir = folder.Dir();
    engine.product.ProductTitle = "Demo";
    engine.script.DefaultLanguage = "French";
    engine.script.ShowLanguageDialog = true;
    engine.run.SilentMode = false;
    for (const char* name : {"Demo.mtx", "translations.German", "translations.French", "translations.Map",
                             "translations.Original", "shared.translations.German"})
      folder.Write(name, "x\r\n");
    // Neither file exists until a test writes it; the maintenance test creates both to make the
    // selection use the stored language.
    input.patchFile = folder.Dir() + "setup.msp";
    input.installedLanguageFile = folder.Dir() + "installed.lan";
  }
  void TearDown() override {
    engine.run.SilentMode = false;
    engine.script.ShowLanguageDialog = false;
    engine.script.DefaultLanguage.clear();
    engine.product.ProductTitle.clear();
    engine.paths.SupportDir.clear();
    ResetLanguageState(engine);
    FinalizeScriptExec(engine);
  }
  // Each call reruns the whole selection, while the fake keeps its counters across calls, so a
  // loop of calls still shows whether any of them opened the dialog.
  LanguageSelection Select() { return SelectLanguageBeforeRun(engine, input, system, files); }

  // Listed backwards, so that nothing may rely on the order the folder lists its files in.
  pkw::test::FakeFiles files = [] {
    pkw::test::FakeFiles f;
    f.reverseListings = true;
    return f;
  }();
  // Declared after files, so files is already constructed when folder receives its address;
  // members are built in declaration order.
  pkw::testing::ScratchFolder folder{"shared-support", &files};
  pkw::testing::FakeLanguageSystem system;
  LanguageSelectionInput input;
};

TEST_F(LanguageSelectionTest, DialogOffersTheTranslationsInNameOrder) {
  system.answer = 1;
  EXPECT_EQ(Select(), LanguageSelection::Continue);
  EXPECT_EQ(system.dialogShown, 1);
  // French comes first although the fake lists files in reverse, and translations.Map,
  // translations.Original and shared.translations.German are not offered.
  EXPECT_EQ(system.offered, (std::vector<std::string>{"French", "German"}));
  EXPECT_EQ(system.preselected, 1);  // the user's language (German) wins over the script's default
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "German");
  EXPECT_EQ(ActiveLanguage(engine), "German");
  // Selection sets the language but loads no lists, so the last loaded language still holds
  // "ZILCH", the same value a failed load leaves in the localization tests.
  EXPECT_EQ(LastLoadedLanguage(engine), "ZILCH");
}

TEST_F(LanguageSelectionTest, Preselection) {
  struct Case {
    int userDefaultLanguage;
    const char* defaultLanguage;
    int preselected;
  };
  // Preselection tries the user's language, directly or through the name Windows gives a regional
  // id, then the script's default ignoring case, then index 0. With French at 0 and German at 1,
  // 1036 picks French even though the script default says German.
  const Case cases[] = {
      {1036, "German", 0},  // the user's language
      {2055, "French", 1},  // a regional locale that Windows names German
      {1049, "german", 1},  // not offered: the script's default, ignoring case
      {1049, "Dutch", 0},   // neither: the first item
      {0, "", 0},           // Windows could not tell
  };
  system.englishNames = {{2055, "German"}};
  for (const auto& c : cases) {
    system.userDefaultLanguage = c.userDefaultLanguage;
    engine.script.DefaultLanguage = c.defaultLanguage;
    system.answer = 0;
    Select();
    EXPECT_EQ(system.preselected, c.preselected) << c.userDefaultLanguage << " " << c.defaultLanguage;
  }
}

TEST_F(LanguageSelectionTest, CancelEndsTheRun) {
  // An empty answer stands for a cancelled dialog: the run stops and LANGUAGE stays empty.
  system.answer = std::nullopt;
  EXPECT_EQ(Select(), LanguageSelection::Cancelled);
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "");
  EXPECT_EQ(ActiveLanguage(engine), "");
}

// Silent mode skips the window but still computes the preselection, which falls on German as in
// the dialog test.
TEST_F(LanguageSelectionTest, SilentRunTakesThePreselectedLanguageWithoutAWindow) {
  engine.run.SilentMode = true;
  EXPECT_EQ(Select(), LanguageSelection::Continue);
  EXPECT_EQ(system.dialogShown, 0);
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "German");
}

// With French removed, neither 1049 nor the script default matches, yet the dialog still shows its
// single item and German is taken.
TEST_F(LanguageSelectionTest, OneTranslationOffersOneItem) {
  folder.Remove("translations.French");
  system.userDefaultLanguage = 1049;
  Select();
  EXPECT_EQ(system.offered, (std::vector<std::string>{"German"}));
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "German");
}

TEST_F(LanguageSelectionTest, WithoutTheDialogTheScriptDefaultIsKeptWhenTranslated) {
  engine.script.ShowLanguageDialog = false;
  // The default is kept as written, so "FRENCH" stays upper case; a default with no translation
  // file leaves LANGUAGE empty.
  const std::pair<const char*, const char*> cases[] = {{"French", "French"}, {"FRENCH", "FRENCH"}, {"Dutch", ""}};
  for (auto [defaultLanguage, language] : cases) {
    engine.script.DefaultLanguage = defaultLanguage;
    Select();
    EXPECT_EQ(GetVariable(engine, "LANGUAGE"), language) << defaultLanguage;
  }
  EXPECT_EQ(system.dialogShown, 0);
}

TEST_F(LanguageSelectionTest, NoKeyFileNoLanguage) {
  // Without the key file nothing is offered, yet LANGUAGE is still defined, as an empty value.
  folder.Remove("Demo.mtx");
  Select();
  EXPECT_TRUE(IsVariableDefined(engine, "LANGUAGE"));
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "");
  EXPECT_EQ(system.dialogShown, 0);
}

// Map, Original and shared files are not languages, so removing both translations leaves nothing
// to offer.
TEST_F(LanguageSelectionTest, OnlyMapOriginalAndSharedFilesNoLanguage) {
  folder.Remove("translations.German");
  folder.Remove("translations.French");
  folder.Write("translations.shared", "");  // a shared file is no language of its own
  folder.Write("translations.", "");        // nor is a file without a language name
  Select();
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "");
  EXPECT_EQ(system.dialogShown, 0);
}

TEST_F(LanguageSelectionTest, MaintenanceAndPatchRunsKeepTheInstalledLanguage) {
  // Only the first line of installed.lan names the language; a CRLF and further lines follow it.
  folder.Write("installed.lan", "German\r\nmore\r\n");
  // Run 0 marks maintenance through the MAINTENANCE variable and run 1 through an existing patch
  // file. ClearVariables ensures run 1 sees no MAINTENANCE left over from run 0.
  for (int run = 0; run < 2; ++run) {
    ClearVariables(engine);
    if (run == 0) DefineVariable(engine, "MAINTENANCE", "TRUE", kContextInitialization);
    if (run == 1) folder.Write("setup.msp", "");
    Select();
    EXPECT_EQ(system.dialogShown, 0) << run;
    EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "German") << run;
  }
  // Without the stored language the script's default stays.
  folder.Remove("installed.lan");
  // setup.msp still exists here, so this is a patch run with no stored language.
  Select();
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "French");
}

}  // namespace
