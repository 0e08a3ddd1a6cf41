// The install script reader: what the builder writes reads back into the script model, and a
// damaged script is refused with a message instead of being half read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "startup/overlay_reader.h"
#include "core/script_model.h"
#include "install/components.h"

namespace pkw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Opens the fixture in binary mode so its CRLF line ends reach the reader unchanged; a missing
// file fails the test but still yields an empty string.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PKW_HOST_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Ends every line with CRLF, the last one included: {"a", "b"} gives "a\r\nb\r\n".
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view l : lines) (out += l) += "\r\n";
  return out;
}

// The smallest well-formed script, with one statement whose lists the cases below vary.
struct Sections {
  // Each list section is its lines followed by a line holding only "$"; a test swaps one field to
  // change just that section while the rest stays well formed.
  std::string commands = "If\r\n$\r\n";
  std::string ids = "{A}\r\n$\r\n";
  std::string params = "{A}\r\n1\r\n$\r\n";
  // One empty flag line, so the flag count matches the one statement; "$\r\n" alone would be 0
  // lines.
  std::string flags = "\r\n$\r\n";
  std::string media = "\r\n$\r\n";
  // The media mode is one number line with no closing "$" line.
  std::string mediaMode = "1\r\n";
  std::string headers = "$\r\n";
  std::string compiler = "$\r\n";
  // Empty in a well-formed script; anything placed here follows the last section.
  std::string tail;

  // Joins the fields in reading order, with fixed blocks between them; "FALSE\r\n" occurs only
  // once, in the language dialog block, which the flag test below relies on.
  std::string Text() const {
    return commands + ids + params + flags + Lines({"{P}", "Title"}) + "$\r\n" +
           Lines({"a", "b", "c", "d", "e", "1.0"}) + "$\r\n" + media + mediaMode + "$\r\n" + Lines({"{R}"}) + "$\r\n" +
           Lines({"FALSE", "English"}) + headers + compiler + tail;
  }
};

// Returns the EOverlayError message, or "" when the text reads through; any other exception is not
// caught and fails the test.
std::string ErrorOf(const std::string& text) {
  try {
    OverlayRead(text);
  } catch (const EOverlayError& e) {
    return e.what();
  }
  return "";
}

using OverlayReader = pkw::test::EngineTest;

TEST_F(OverlayReader, ReadsBackWhatTheBuilderWrote) {
  // Reading and filling are separate steps: OverlayRead yields the InstallScript, and
  // OverlayFillScriptModel puts it into the engine.
  const InstallScript s = OverlayRead(ReadFixture("roundtrip.ovl"));
  OverlayFillScriptModel(s, engine);

  const std::vector<Statement>& statements = engine.script.statements;
  ASSERT_EQ(statements.size(), 11u);
  EXPECT_EQ(statements[1].command, "Set Variable");
  EXPECT_EQ(statements[6].command, "End");
  EXPECT_TRUE(statements[7].disabled);
  EXPECT_FALSE(statements[8].disabled);
  EXPECT_EQ(statements[8].media, "OFFLINE\\");
  EXPECT_EQ(statements[9].id, "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

  // Parameter n of statement k, taken through Statement::Param with that method's numbering.
  auto param = [&](int k, int n) { return statements[static_cast<size_t>(k)].Param(n); };
  EXPECT_EQ(param(1, 2), "$");  // written escaped, read back unescaped
  EXPECT_EQ(param(2, 2), "$ 5");
  EXPECT_EQ(param(3, 2), "  two  blanks  ");
  EXPECT_EQ(param(3, 3), "say \"hi\"");
  EXPECT_EQ(param(4, 1), "$RESULT$ = \"$\"");
  EXPECT_TRUE(statements[6].params.empty());  // "End" has no parameter block
  EXPECT_EQ(param(7, 1), "Welcome");
  EXPECT_EQ(param(9, 2), "Software\\Tarvell");
  // Statement 9 keeps the header from the file, while statement 8 gets a new one, checked only as
  // eight upper-case hex digits that differ from the kept one.
  EXPECT_EQ(GetCommandHeader(engine, 9), "D5C74851");
  const std::string assigned = GetCommandHeader(engine, 8);  // "Install Files" gets one assigned
  EXPECT_EQ(assigned.size(), 8u);
  EXPECT_EQ(assigned.find_first_not_of("0123456789ABCDEF"), std::string::npos) << assigned;
  EXPECT_NE(GetCommandHeader(engine, 8), "D5C74851");

  EXPECT_EQ(engine.product.ProductCode, "{0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}");
  EXPECT_EQ(engine.script.ArpContact, "  Tarvell | Support  ");
  EXPECT_EQ(engine.script.ArpComments, "Caf\xE9 cr\xE8me, all rights reserved");  // code page 1252
  EXPECT_EQ(engine.script.MediaMode, Media::SelfExtracting);
  EXPECT_TRUE(engine.script.ShowLanguageDialog);
  EXPECT_EQ(engine.script.DefaultLanguage, "Deutsch");
  EXPECT_EQ(engine.product.RevisionCode, "{11111111-2222-3333-4444-555555555555}");
  EXPECT_THAT(engine.script.PluginCommands.Lines(), ElementsAre("Call DLL Function", "(Un)Install MSI Setup"));
  EXPECT_THAT(ComponentSizeLines(engine.components), ElementsAre("DEFAULT", "0", "QARN-PREDEF-COMPONENT", "1112906"));
  EXPECT_THAT(engine.script.WebMediaPasswords.Lines(), ElementsAre("OFFLINE", "sc4mbled"));
  EXPECT_THAT(engine.script.WebMediaFiles.Lines(), ElementsAre("OFFLINE", "bin\\TvDraft.exe", "OFFLINE\\bin"));
  EXPECT_THAT(engine.script.CompilerVariables.Lines(),
              ElementsAre("LANGUAGE", "English", "TARGETDIR", "$TARGETDIR$", "BUILDMODE", "SFX", "TITLE",
                          "Tarvell Draft Printer"));
}

TEST_F(OverlayReader, EveryTruncationIsRefusedWithAMessage) {
  const std::string good = ReadFixture("roundtrip.ovl");
  ASSERT_NO_THROW(OverlayRead(good));
  // Every proper prefix, from empty to one byte short, must be refused, so no cut point lets the
  // reader return a partly read script.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::string message = ErrorOf(good.substr(0, n));
    ASSERT_THAT(message, HasSubstr("install script appended to the setup program is damaged")) << "cut at " << n;
  }
  EXPECT_THAT(ErrorOf(""), HasSubstr("ends early, in section 1 (statement commands)"));
  // Dropping the last two bytes removes the final CRLF, which the reader reports as a missing line
  // end rather than an early end.
  EXPECT_THAT(ErrorOf(good.substr(0, good.size() - 2)), HasSubstr("last line has no line end, in section 23"));
}

TEST_F(OverlayReader, RefusesInconsistentLists) {
  struct Case {
    const char* name;
    void (*change)(Sections&);
    const char* message;
  };
  const Case cases[] = {
      {"extra identifier", [](Sections& s) { s.ids = "{A}\r\n{B}\r\n$\r\n"; },
       "section 2 (statement identifiers) has 2 lines for 1 statements"},
      {"missing flag", [](Sections& s) { s.flags = "$\r\n"; }, "section 4 (statement flags) has 0 lines"},
      {"extra media line", [](Sections& s) { s.media = "\r\n\r\n$\r\n"; }, "section 15 (statement media) has 2 lines"},
      {"header without number", [](Sections& s) { s.headers = "D5C74851\r\n$\r\n"; },
       "section 22 (command headers) holds 1 lines, not a multiple of 2"},
      {"compiler name without value", [](Sections& s) { s.compiler = "TITLE\r\n$\r\n"; }, "section 23"},
      {"media mode no number", [](Sections& s) { s.mediaMode = "one\r\n"; }, "media mode on line"},
      {"media mode empty", [](Sections& s) { s.mediaMode = "\r\n"; }, "media mode on line"},
      {"media mode too large", [](Sections& s) { s.mediaMode = "99999999999\r\n"; }, "media mode on line"},
      {"text after the end", [](Sections& s) { s.tail = "more\r\n"; }, "more text follows its last section"},
  };
  // The unchanged script must read cleanly, so each case's message comes from its one change
  // alone.
  ASSERT_EQ(ErrorOf(Sections().Text()), "");
  for (const Case& c : cases) {
    Sections s;
    c.change(s);
    EXPECT_THAT(ErrorOf(s.Text()), HasSubstr(c.message)) << c.name;
  }
}

TEST_F(OverlayReader, LinesAreTakenAsTheyAre) {
  Sections s;
  // In a parameter block only a line that is exactly one escape word becomes "$", the lower-case
  // form too; a word with text after it, or "$" with blanks around it, stays as written and does
  // not end the block.
  s.params = Lines({"{A}", "$WILD_DOLLAR$", "$dollar$", " $ ", "$DOLLAR$x", ""}) + "$\r\n";
  s.commands = Lines({"$DOLLAR$"}) + "$\r\n";
  // The media mode is taken from the leading number, past the leading blanks and ignoring the
  // rest, giving 12.
  s.mediaMode = "  12 and the rest\r\n";
  s.compiler = Lines({"N", "$WILD_DOLLAR$"}) + "$\r\n";
  const InstallScript r = OverlayRead(s.Text());
  EXPECT_THAT(r.parameters, ElementsAre("{A}", "$", "$", " $ ", "$DOLLAR$x", ""));
  EXPECT_THAT(r.commands, ElementsAre("$DOLLAR$"));  // only parameter blocks are unescaped
  EXPECT_THAT(r.compilerVariables, ElementsAre("N", "$WILD_DOLLAR$"));
  EXPECT_EQ(r.mediaMode, 12);
  EXPECT_FALSE(r.showLanguageDialog);

  std::string lf = Sections().Text();
  // With bare LF line ends the same script still reads.
  std::erase(lf, '\r');
  EXPECT_THAT(OverlayRead(lf).commands, ElementsAre("If"));
}

TEST_F(OverlayReader, LanguageDialogFlagIsExactTrue) {
  for (const auto& [line, expected] : {std::pair{"TRUE", true}, {"True", false}, {"TRUE ", false}, {"1", false}}) {
    std::string text = Sections().Text();
    const size_t at = text.find("FALSE\r\n");
    // Replaces the five letters of FALSE and keeps the CRLF, so only the flag text changes; only
    // an exact "TRUE" turns the dialog on.
    text.replace(at, 5, line);
    EXPECT_EQ(OverlayRead(text).showLanguageDialog, expected) << line;
  }
}

}  // namespace
}  // namespace pkw
