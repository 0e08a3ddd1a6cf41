/*
 * Exercises loading translations when LANGUAGE changes, and applying them through LocalizeParam
 * and LocalizationVariable. Demo.mtx holds one key per line; translations.Original and
 * translations.<language> hold the text for the same line, alongside translations.Map and a
 * shared.translations file that fills engine.messages. SwitchTo sets LANGUAGE as a Set Variable
 * action would, then calls CheckLanguageChange, which loads only when the language differs from
 * the last one loaded. A failed load empties LANGUAGE and keeps the earlier lists. A LOCMODE
 * compiler variable selects which keys get translated.
 */
#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "messages/language_select.h"
#include "engine_fixture.h"
#include "language_test_support.h"
#include "messages/messages.h"
#include "core/script_model.h"
#include "core/variables.h"

using namespace pkw;

namespace {

// The key appears twice in Demo.mtx, so item 1 and item 2 pick its first and second text lines.
const char kBoxId[] = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";   // a MessageBox: text and caption
// It is the fourth key, while translations.German has only three lines, so it has an original but
// no translation.
const char kLastId[] = "{11111111-2222-3333-4444-555555555555}";  // its text line is missing
// A localization variable's key wraps its name in these marks, and keys match ignoring case.
const char kVarKey[] = "KESTRAVO$Greeting$KESTRAVO";

// Puts a CRLF after every line, the last one included.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string LanguageBlock(const std::string& tag) {
  std::string text;
  for (int k = 1; k <= kLanguageBlockLines; ++k) text += tag + std::to_string(k) + "\n";
  return text;
}

class Translations : public pkw::test::EngineTest {
 protected:
  // WHO is defined so that a translated text holding $WHO$ shows whether anyone expanded it, and
  // PRODUCT feeds the #PRODUCT# replacement.
  void SetUp() override {
    InitializeScriptExec(engine);
    ResetLanguageState(engine);
    engine.messages = MessageState{};
    engine.paths.SupportDir = folder.Dir();
    engine.product.ProductTitle = "Demo";
    WriteFiles();
    engine.script.CompilerVariables = winlib::THashedStringList{"PRODUCT", "Demo"};
    DefineVariable(engine, "WHO", "Welt", kContextInitialization);
  }
  // Also called by MissingListFileTurnsTranslationOff, to restore the full set of files before
  // removing one.
  void WriteFiles() {
    folder.Write("Demo.mtx", Lines({kBoxId, kBoxId, kVarKey, kLastId}));
    folder.Write("translations.Original", Lines({"Hello", "Welcome to #PRODUCT#", "Hi there", "Last"}));
    folder.Write("translations.German", Lines({"Hallo", "Willkommen bei #PRODUCT#", "Servus $WHO$"}));
    folder.Write("translations.French", Lines({"Bonjour", "Bienvenue", "Salut $WHO$"}));
    folder.Write("translations.Map", Lines({"map v1"}));
    folder.Write("shared.translations.German", LanguageBlock("de"));
  }
  void TearDown() override {
    engine.messages = MessageState{};
    ResetLanguageState(engine);
    engine.paths.SupportDir.clear();
    engine.product.ProductTitle.clear();
    FinalizeScriptExec(engine);
  }
  // Setting LANGUAGE alone loads nothing; CheckLanguageChange must follow for lists and messages
  // to change.
  void SwitchTo(const std::string& language) {
    SetVariable(engine, "LANGUAGE", language, "Set Variable Action");
    CheckLanguageChange(engine, system, files);
  }
  // Compiler variables are stored as a name followed by its value, so LOCMODE and its mode go in
  // as two entries, and an empty mode leaves LOCMODE out.
  void SetMode(const char* mode) {
    engine.script.CompilerVariables = winlib::THashedStringList{"PRODUCT", "Demo"};
    if (*mode) {
      engine.script.CompilerVariables.Add("LOCMODE");
      engine.script.CompilerVariables.Add(mode);
    }
  }

  pkw::test::FakeFiles files;
  pkw::testing::ScratchFolder folder{"translations", &files};
  pkw::testing::FakeLanguageSystem system;
};

TEST_F(Translations, ChangeLoadsTheListsAndTheSharedLanguageFile) {
  SwitchTo("German");
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "German");
  EXPECT_EQ(ActiveLanguage(engine), "German");
  EXPECT_EQ(LastLoadedLanguage(engine), "German");
  // The key count covers all four lines, though the German file has only three.
  EXPECT_EQ(engine.translations.TranslationKeys.Count(), 4);
  EXPECT_EQ(engine.translations.TranslationTexts[0], "Hallo");
  EXPECT_EQ(engine.translations.TranslationOriginals[3], "Last");
  EXPECT_EQ(engine.translations.TranslationMap[0], "map v1");
  EXPECT_EQ(engine.messages.Text(23), "de40");  // the shared file's default block
  EXPECT_EQ(engine.messages.Text(90), "de89");

  SwitchTo("French");  // no shared file: the messages stay
  EXPECT_EQ(engine.translations.TranslationTexts[0], "Bonjour");
  EXPECT_EQ(engine.messages.Text(23), "de40");

  // A different first line shows whether the next switch rereads the file.
  folder.Write("translations.French", Lines({"Salut"}));
  SwitchTo("French");  // the same language again: nothing is read
  EXPECT_EQ(engine.translations.TranslationTexts[0], "Bonjour");
  SwitchTo("German");  // back to an earlier language: read again
  EXPECT_EQ(engine.translations.TranslationTexts[0], "Hallo");
}

// A load is all or nothing: the map is read before the missing language file is noticed, yet the
// engine keeps map v1 and the German texts and messages.
TEST_F(Translations, FailedChangeLeavesNothingHalfLoaded) {
  SwitchTo("German");
  folder.Write("translations.Map", Lines({"map v2"}));  // read before the missing file
  folder.Write("shared.translations.Dutch", LanguageBlock("nl"));

  SwitchTo("Dutch");  // no translations.Dutch
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "");
  EXPECT_EQ(ActiveLanguage(engine), "");
  EXPECT_EQ(engine.translations.TranslationMap[0], "map v1");
  EXPECT_EQ(engine.translations.TranslationTexts[0], "Hallo");
  EXPECT_EQ(engine.messages.Text(23), "de40");
  EXPECT_EQ(LocalizeParam(engine, "Hello", kBoxId, 1), "Hello");  // translation is off

  // The failed language counts as not loaded: naming it again, now complete, loads it.
  folder.Write("translations.Dutch", Lines({"Hallo NL"}));
  SwitchTo("Dutch");
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "Dutch");
  // Now the rewritten map, the Dutch shared messages and the Dutch texts all arrive together.
  EXPECT_EQ(engine.translations.TranslationMap[0], "map v2");
  EXPECT_EQ(engine.messages.Text(23), "nl40");
  EXPECT_EQ(LocalizeParam(engine, "Hello", kBoxId, 1), "Hallo NL");
}

TEST_F(Translations, MissingListFileTurnsTranslationOff) {
  // Each of the three list files is required. ResetLanguageState and WriteFiles before each case
  // make German a fresh change, with every other file present.
  for (const char* missing : {"translations.Map", "translations.Original", "Demo.mtx"}) {
    ResetLanguageState(engine);
    WriteFiles();
    folder.Remove(missing);
    SwitchTo("German");
    EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "") << missing;
    EXPECT_EQ(LastLoadedLanguage(engine), "ZILCH") << missing;
  }
}

TEST_F(Translations, LocalizeParamByMode) {
  SwitchTo("German");
  struct Case {
    const char* mode;
    const char* value;
    const char* key;
    int item;
    const char* result;
  };
  // Item counts occurrences of the key from 1. Keys match ignoring case. Item 0, unknown keys and
  // keys with no text line return the value unchanged. A mode other than VARSONLY or NEWONLY acts
  // like no mode, and mode names ignore case.
  const Case cases[] = {
      // No #LOCMODE#: every key is translated, whatever the value.
      {"", "Hello", kBoxId, 1, "Hallo"},
      {"", "changed since", kBoxId, 1, "Hallo"},
      {"", "x", kBoxId, 2, "Willkommen bei Demo"},  // compiler variables replaced
      {"", "x", "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", 1, "Hallo"},
      {"", "x", kVarKey, 1, "Servus $WHO$"},  // variable references are the caller's
      {"", "x", "KESTRAVO$GREETING$KESTRAVO", 1, "Servus $WHO$"},
      {"", "x", "{99999999-2222-3333-4444-555555555555}", 1, "x"},  // unknown key
      {"", "x", kLastId, 1, "x"},                                   // no text line for it
      {"", "x", kBoxId, 0, "x"},
      {"OTHER", "x", kBoxId, 1, "Hallo"},
      // VARSONLY: only localization variables.
      {"VARSONLY", "Hello", kBoxId, 1, "Hello"},
      {"varsonly", "Hello", kBoxId, 2, "Hello"},
      {"VARSONLY", "x", kVarKey, 1, "Servus $WHO$"},
      {"VARSONLY", "x", "KESTRAVO$Greeting", 1, "x"},  // both marks needed
      // NEWONLY: a text changed since it was translated stays as it is.
      {"NEWONLY", "Hello", kBoxId, 1, "Hallo"},
      {"NEWONLY", "Hello!", kBoxId, 1, "Hello!"},
      {"newonly", "hello", kBoxId, 1, "hello"},  // compared exactly
      {"NEWONLY", "Welcome to #PRODUCT#", kBoxId, 2, "Willkommen bei Demo"},
      {"NEWONLY", "Hi there", kVarKey, 1, "Servus $WHO$"},
      {"NEWONLY", "Hi", kVarKey, 1, "Hi"},
  };
  // SetMode rebuilds the compiler variables for each case, so no mode carries over.
  for (const auto& c : cases) {
    SetMode(c.mode);
    EXPECT_EQ(LocalizeParam(engine, c.value, c.key, c.item), c.result) << c.mode << " " << c.value << " " << c.key;
  }
}

// With no language loaded, the value comes back as given.
TEST_F(Translations, LocalizeParamWithoutLanguage) { EXPECT_EQ(LocalizeParam(engine, "Hello", kBoxId, 1), "Hello"); }

TEST_F(Translations, LocalizationVariable) {
  struct Case {
    const char* mode;
    const char* language;
    const char* name;
    const char* value;
    const char* result;
  };
  // GREETING is defined whether the name is given as Greeting, greeting or $Greeting$. $WHO$ is
  // expanded in whichever text is chosen. Under NEWONLY the given value is compared with the
  // original "Hi there" before expansion.
  const Case cases[] = {
      {"", "", "Greeting", "Hi $WHO$", "Hi Welt"},  // no language: expanded only
      {"", "German", "$Greeting$", "Hi $WHO$", "Servus Welt"},
      {"VARSONLY", "German", "greeting", "anything", "Servus Welt"},
      {"NEWONLY", "French", "Greeting", "Hi there", "Salut Welt"},
      {"NEWONLY", "French", "Greeting", "Hi $WHO$", "Hi Welt"},
  };
  for (const auto& c : cases) {
    // Variables and language state are reset for each case, so each SwitchTo is a fresh load, and
    // a case with no language has nothing loaded.
    ClearVariables(engine);
    DefineVariable(engine, "WHO", "Welt", kContextInitialization);
    SetMode(c.mode);
    ResetLanguageState(engine);
    if (*c.language) SwitchTo(c.language);
    LocalizationVariable(engine, c.name, c.value);
    EXPECT_TRUE(IsVariableDefined(engine, "GREETING"));
    EXPECT_EQ(GetVariable(engine, "GREETING"), c.result) << c.mode << " " << c.language << " " << c.value;
  }
}

}  // namespace
