// The data exchange and the page's handlers over the model: fill and detach per class, the
// navigation results, bound writes, target-folder logic and the progress arithmetic, against
// a fake system (folders that exist, the cancel answer, the browse choice).
#include "forms/exchange/dialog_exchange.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/variables.h"
#include "fake_form_system.h"
#include "install/components.h"
#include "core/engine_state.h"
#include "engine_fixture.h"

namespace pkw::forms {
namespace {

// Hint names the variable a control is bound to, and a button's Tag chooses its role: the tests
// show Next (1), Back (2), Quit (3), Browse (4) and a named result (5).
constexpr char kPage[] = R"(object Page: TForm
  Caption = 'Setup of $TITLE$'
  object Next: TButton
    Caption = 'Next'
    Tag = 1
  end
  object Back: TButton
    Tag = 2
  end
  object Quit: TBitBtn
    Tag = 3
  end
  object Custom: TButton
    Tag = 5
  end
  object Browse: TButton
    Tag = 4
  end
  object Target: TEdit
    Hint = 'TARGETDIR'
    Tag = 2
  end
  object Name: TEdit
    Hint = 'USER'
    Text = 'designed'
    MaxLength = 5
    TabOrder = 3
  end
  object After: TEdit
    TabOrder = 4
  end
  object Check: TRzCheckBox
    Hint = 'WANTDOCS'
    Caption = 'Docs for $TITLE$'
  end
  object R1: TRzRadioButton
    Hint = 'R1'
  end
  object R2: TRzRadioButton
    Hint = 'R2'
  end
  object List: TListBox
    Hint = 'PICK'
    MultiSelect = True
    Items.Strings = (
      'A'
      ''
      'B')
  end
  object Combo: TComboBox
    Hint = 'MODE'
    Style = csDropDownList
    Items.Strings = (
      'Fast'
      'Full')
    ItemIndex = 1
  end
  object Licence: TMemo
    Tag = 2
    ScrollBars = ssVertical
  end
  object Bar: TProgressBar
    Tag = 1
  end
  object Tree: TTreeView
    Tag = 1
  end
  object Desc: TStaticText
    Tag = 2
  end
end
)";

// Each test starts with only TITLE defined, no components and a freshly loaded page; Fill looks up
// its support files in C:\support\.
class PageTest : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    ClearVariables(engine);
    ClearComponents(engine.components);
    DefineVariable(engine, "TITLE", "TvDraft", "test");
    shared.supportDir = "C:\\support\\";
    page.model = LoadFormModel(kPage, "page.dfm");
  }
  // Dereferences Find without a check, so the name must be one of the page's controls.
  FormComponent& C(std::string_view name) { return *page.model.Find(name); }
  int I(std::string_view name) { return page.model.IndexOf(name); }

  FakeSystem system;
  pkw::test::FakeFiles files;
  DialogShared shared;
  // Members are initialised in declaration order, so this must stay below the objects it takes.
  PageExchange exchange{shared, system, files, engine};
  Page page;
};

TEST_F(PageTest, FillTakesTextsFromTheCacheAndValuesOnlyFromDefinedVariables) {
  DefineVariable(engine, "WANTDOCS", "true", "test");
  DefineVariable(engine, "MODE", "fast", "test");
  DefineVariable(engine, "TARGETDIR", "C:\\\\Program Files\\\\Tarvell\\", "test");
  // MODE's "fast" selects the item "Fast" at index 0 whatever its case, and the form caption gains
  // the wizard suffix.
  exchange.Fill(page);
  EXPECT_EQ(page.model.form.caption, "Setup of TvDraft - Pakworth Wizard");
  EXPECT_EQ(C("Check").caption, "Docs for TvDraft");
  EXPECT_TRUE(C("Check").checked);
  EXPECT_EQ(C("Name").caption, "designed") << "USER is undefined: the edit stays as designed";
  EXPECT_EQ(C("Target").caption, "C:\\Program Files\\Tarvell\\") << "doubled backslashes collapsed";
  EXPECT_EQ(C("Combo").itemIndex, 0);
  EXPECT_EQ(C("List").items, (std::vector<std::string>{"A", "B"})) << "empty items deleted";
  EXPECT_EQ(C("Licence").caption.substr(0, 14), "Add a license.");
  EXPECT_TRUE(C("Licence").readOnly);
  EXPECT_NE(C("Licence").maxLength, kGateOpen) << "a text with a scroll bar opens only at its end";
  EXPECT_EQ(C("Next").Hooked("OnClick"), "Button1Click");
  EXPECT_EQ(C("Quit").Hooked("OnClick"), "BitBtn1Click") << "a TBitBtn is a TButton, its own row comes last";

  // Filled again after a change of TITLE: the cache keeps the template, not the expansion.
  DefineVariable(engine, "TITLE", "Other", "test");
  exchange.Fill(page);
  EXPECT_EQ(C("Check").caption, "Docs for Other");
  EXPECT_EQ(page.model.form.caption, "Setup of Other - Pakworth Wizard") << "the suffix is added once";

  // Detach unhooks the handlers Fill attached.
  exchange.Detach(page);
  EXPECT_EQ(C("Next").Hooked("OnClick"), "");
  EXPECT_EQ(C("Target").Hooked("OnChange"), "");
}

// Next, Back and a named button give 6, 7 and 8. Quit asks the cancel question: Yes gives 2 and
// sets cancelFlag, and No gives -1.
TEST_F(PageTest, NavigationResultsAndTheCancelQuestion) {
  exchange.Fill(page);
  struct Row {
    const char* what;
    const char* control;
    bool cancelAnswer;
    int result;
  };
  const Row rows[] = {
      {"Next", "Next", false, 6},
      {"Back", "Back", false, 7},
      {"named result", "Custom", false, 8},
      {"Cancel answered No", "Quit", false, -1},
      {"Cancel answered Yes", "Quit", true, 2},
  };
  for (const Row& row : rows) {
    system.cancelAnswer = row.cancelAnswer;
    // A confirmed Cancel leaves cancelFlag set, so each row starts from false.
    shared.cancelFlag = false;
    exchange.Fire(page, I(row.control), "OnClick");
    EXPECT_EQ(page.resultCode, row.result) << row.what;
    if (row.result == 8) EXPECT_EQ(page.resultText, "Custom") << row.what;
    EXPECT_EQ(shared.cancelFlag, row.result == 2) << row.what;
  }
  EXPECT_FALSE(C("Quit").enabled) << "a confirmed Cancel disables its control";
  shared.busy = true;
  page.resultCode = 6;
  exchange.Fire(page, I("Next"), "OnClick");
  EXPECT_EQ(page.resultCode, -1) << "while busy a click only resets the result";
}

// Handlers write at once: a check box gives TRUE or FALSE, and R2's click also writes R1. The list
// writes each selected item followed by $NEWLINE$, over the items A and B that are left after Fill
// dropped the empty one.
TEST_F(PageTest, ControlsWriteTheirVariablesAtOnce) {
  exchange.Fill(page);
  C("Check").checked = true;
  exchange.Fire(page, I("Check"), "OnClick");
  EXPECT_EQ(GetVariable(engine, "WANTDOCS"), "TRUE");
  C("R1").checked = false;
  C("R2").checked = true;
  exchange.Fire(page, I("R2"), "OnClick");
  EXPECT_EQ(GetVariable(engine, "R1"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "R2"), "TRUE");
  C("List").itemSelected = {true, true};
  exchange.Fire(page, I("List"), "OnClick");
  EXPECT_EQ(GetVariable(engine, "PICK"), "A$NEWLINE$B$NEWLINE$");
  C("Name").caption = "Ann";
  exchange.Fire(page, I("Name"), "OnChange");
  EXPECT_EQ(GetVariable(engine, "USER"), "Ann");
  // Three characters are below MaxLength 5, so no focus move is requested.
  EXPECT_EQ(page.focusRequest, -1);
  C("Name").caption = "Annie";
  exchange.Fire(page, I("Name"), "OnChange");
  EXPECT_EQ(page.focusRequest, I("After")) << "the fifth of five characters moves on to tab order 4";
}

TEST_F(PageTest, BrowsingKeepsTheProductsSubfolders) {
  struct Row {
    const char* what;
    bool targetDefined;
    const char* choice;
    const char* edit;
  };
  const Row rows[] = {
      {"another drive", true, "D:\\Apps", "D:\\Apps\\Tarvell\\TvDraft\\"},
      {"a parent of the target", true, "C:\\Program Files", "C:\\Program Files\\Tarvell\\TvDraft\\"},
      {"no target", false, "E:\\Here", "E:\\Here"},
  };
  files.folders = {"C:\\", "C:\\Program Files", "D:\\"};
  for (const Row& row : rows) {
    // Cleared per row so the undefined row really lacks TARGETDIR.
    ClearVariables(engine);
    if (row.targetDefined) DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "test");
    exchange.Fill(page);
    exchange.PageShown(page);
    if (row.targetDefined) EXPECT_EQ(shared.missingTargetTail, "Tarvell\\TvDraft\\") << row.what;
    system.browseAnswer = row.choice;
    exchange.Fire(page, I("Browse"), "OnClick");
    EXPECT_EQ(C("Target").caption, row.edit) << row.what;
    EXPECT_EQ(GetVariable(engine, "TARGETDIR"), row.edit) << row.what;
  }
}

// A maximum above 32 bits scales both values by 1024 and drops the fractions: 5000000000 / 1024 =
// 4882812 and 2500000000 / 1024 = 2441406. A maximum that fits is kept.
TEST(DialogSupport, ProgressScalingAndPaths) {
  struct Row {
    const char* what;
    int64_t position, max;
    BarRange bar;
  };
  const Row rows[] = {
      {"fits", 10, 2147483647, {2147483647, 0, 10}},
      {"large maximum", 2500000000LL, 5000000000LL, {4882812, 0, 2441406}},
  };
  for (const Row& row : rows) {
    const BarRange r = ScaleProgress(row.position, row.max, 0);
    EXPECT_EQ(r.max, row.bar.max) << row.what;
    EXPECT_EQ(r.position, row.bar.position) << row.what;
  }
  // ProgressPercent returns false only when it leaves the bar as it is; a value that is no integer
  // shows 100, and 250 is held at 100.
  int percent = -1;
  EXPECT_TRUE(ProgressPercent("abc", false, percent));
  EXPECT_EQ(percent, 100) << "no integer shows full";
  EXPECT_FALSE(ProgressPercent("", false, percent)) << "an empty PROGRESS leaves a bar";
  EXPECT_TRUE(ProgressPercent("250", false, percent));
  EXPECT_EQ(percent, 100);

  // The leading pair stays as a UNC prefix and later pairs collapse to one. In the second call the
  // run of two after C: becomes one and the run of three becomes two.
  EXPECT_EQ(CollapseDoubleBackslashes("\\\\server\\\\share\\\\x"), "\\\\server\\share\\x");
  EXPECT_EQ(CollapseDoubleBackslashes("C:\\\\a\\\\\\b"), "C:\\a\\\\b");
  // The URL's C| becomes C:, slashes turn into backslashes and %20 decodes to a blank.
  EXPECT_EQ(UrlToLocalPath("file:///C|/My%20Docs/index.htm"), "C:\\My Docs\\index.htm");
  EXPECT_EQ(UrlToLocalPath("%41bc"), "%41bc") << "a percent sign first stops the decoding";
  // The text splits at the blank into file and parameters, and a query after ? is dropped; http
  // counts as Web but https as Other.
  const HotSpot exe = ClassifyHotSpot("setup.exe /quiet");
  EXPECT_EQ(exe.kind, HotSpot::Local);
  EXPECT_EQ(exe.file, "setup.exe");
  EXPECT_EQ(exe.parameters, "/quiet");
  EXPECT_EQ(ClassifyHotSpot("sound.wav?x").file, "sound.wav");
  EXPECT_EQ(ClassifyHotSpot("https://example.invalid/").kind, HotSpot::Other);
  EXPECT_EQ(ClassifyHotSpot("http://example.invalid/").kind, HotSpot::Web);
}

// Each row compares the text up to " file to your project". An empty language drops the language
// name instead of offering an empty one, and the rich kinds add the .txt names as a second choice.
TEST(DialogSupport, MissingSupportFileTexts) {
  struct Row {
    const char* what;
    SupportFile kind;
    const char* language;
    const char* names;  // the text up to " file to your project"
  };
  const Row rows[] = {
      {"licence, language active", SupportFile::LicenceText, "English", "Add a license.English.txt or license.txt"},
      {"licence, no language: no empty name", SupportFile::LicenceText, "", "Add a license.txt"},
      {"rich readme, language active", SupportFile::ReadmeRich, "Dutch",
       "Add a readme.Dutch.rtf or readme.rtf, or readme.Dutch.txt or readme.txt"},
      {"rich licence, no language", SupportFile::LicenceRich, "", "Add a license.rtf, or license.txt"},
  };
  for (const Row& row : rows) {
    const std::string text = MissingSupportFileText(row.kind, row.language);
    EXPECT_EQ(text.substr(0, text.find(" file to your project")), row.names) << row.what;
  }
  EXPECT_EQ(SupportFileCandidates(SupportFile::LicenceText, "").front(), "license..txt")
      << "the lookup still tries the empty language first";
}

// DefineComponent's path makes Main\Drivers a child of Main, and the description's $NEWLINE$ turns
// into CRLF in Desc.
TEST_F(PageTest, FeatureTreeFromTheComponentModel) {
  DefineComponent(engine.components, "Main", "The program", true);
  DefineComponent(engine.components, "Main\\Drivers", "Printer drivers$NEWLINE$for POS", false);
  exchange.Fill(page);
  const FormComponent& tree = C("Tree");
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(tree.nodes[0].text, "Main");
  ASSERT_EQ(tree.nodes[0].children.size(), 1u);
  EXPECT_EQ(tree.nodes[0].children[0].image, 0);
  EXPECT_EQ(page.currentFeature, "Main") << "the first node is selected and its change handler ran";
  // The path {0, 0} is the first child of the first node.
  C("Tree").selectedPath = {0, 0};
  exchange.Fire(page, I("Tree"), "OnChange");
  EXPECT_EQ(page.currentFeature, "Main\\Drivers");
  EXPECT_EQ(C("Desc").caption, "Printer drivers\r\nfor POS");
}

// Only the frame with Tag 1 looks for movie.swf in the support folder; without the file it shows
// what to add, and the untagged frame keeps its designed caption.
TEST_F(PageTest, FlashFramesFindTheirMovie) {
  const char* kPage = R"(object Page: TForm
  object Movie: TFlashFrame
    Tag = 1
    Caption = 'designed'
  end
  object Other: TFlashFrame
    Caption = 'designed'
  end
end
)";
  struct Row {
    const char* what;
    std::vector<std::string> files;
    const char* fileName;
    const char* caption;
  };
  const Row rows[] = {
      {"the movie of the support folder", {"C:\\support\\movie.swf"}, "C:\\support\\movie.swf", "designed"},
      {"none: the frame says what to add", {}, "", "Add a movie.swf file to your project to display it here."},
  };
  for (const Row& r : rows) {
    page.model = LoadFormModel(kPage, "movie.dfm");
    files.files.clear();
    // Indexing adds the path as an entry, which is enough for it to exist.
    for (const std::string& file : r.files) files.files[file];
    exchange.Fill(page);
    EXPECT_EQ(C("Movie").fileName, r.fileName) << r.what;
    EXPECT_EQ(C("Movie").caption, r.caption) << r.what;
    EXPECT_EQ(C("Other").fileName, "") << r.what;
    EXPECT_EQ(C("Other").caption, "designed") << r.what;
  }
}

// Fill loads index.htm from the support folder, and relative links resolve under that folder, so
// docs/page2.htm opens C:\support\docs\page2.htm.
TEST_F(PageTest, HtmlLinksAndTheMetaRefresh) {
  page.model = LoadFormModel(R"(object Page: TForm
  Caption = 'First'
  object Viewer: THTMLViewer
    Tag = 1
  end
end
)",
                             "html.dfm");
  for (const char* file : {"C:\\support\\index.htm", "C:\\support\\docs\\page2.htm", "C:\\support\\next page.htm"})
    files.files[file];
  system.contents["C:\\support\\index.htm"] = "<title>Index</title><a href=\"docs/page2.htm\">two</a>";
  system.contents["C:\\support\\next page.htm"] = "<html><title>The next page</title>Next</html>";
  exchange.Fill(page);
  const int viewer = I("Viewer");
  ASSERT_EQ(C("Viewer").fileName, "C:\\support\\index.htm");

  struct Row {
    const char* what;
    const char* url;
    const char* shows;  // the file the viewer shows afterwards
    const char* action;
  };
  const Row rows[] = {
      {"a web link goes to the shell", "http://example.invalid/a", "C:\\support\\index.htm",
       "open http://example.invalid/a "},
      {"a program link runs it in quotes with its parameters", "tool.exe /x", "C:\\support\\index.htm",
       "run \"C:\\support\\tool.exe\" /x"},
      {"a program path that cannot be quoted runs nothing", "to\"ol.exe /x", "C:\\support\\index.htm", ""},
      {"https is left to the viewer, which loads nothing", "https://example.invalid/", "C:\\support\\index.htm", ""},
      {"a jump inside the page loads nothing", "#top", "C:\\support\\index.htm", ""},
      {"a missing file loads nothing", "gone.htm", "C:\\support\\index.htm", ""},
      {"a local page is loaded into the viewer", "docs/page2.htm", "C:\\support\\docs\\page2.htm", ""},
  };
  for (const Row& row : rows) {
    // Cleared per row so only this click's own action is compared.
    system.actions.clear();
    exchange.HotSpotClick(page, viewer, row.url);
    EXPECT_EQ(C("Viewer").fileName, row.shows) << row.what;
    EXPECT_EQ(system.actions.empty() ? "" : system.actions.front(), row.action) << row.what;
  }
  EXPECT_EQ(C("Viewer").caption, "contents of C:\\support\\docs\\page2.htm");

  // MetaRefresh returns the delay in milliseconds, or -1 when nothing is armed. The file URL with
  // %20 resolves to next page.htm in the support folder.
  EXPECT_EQ(exchange.MetaRefresh(page, viewer, 3, "missing.htm"), -1) << "only a target that exists is armed";
  EXPECT_EQ(exchange.MetaTimerTimer(), nullptr);
  EXPECT_EQ(exchange.MetaRefresh(page, viewer, 3, "file:///next%20page.htm"), 3000);
  // The timer returns the page it loaded, and the new document's title becomes the form caption.
  EXPECT_EQ(exchange.MetaTimerTimer(), &page);
  EXPECT_EQ(C("Viewer").fileName, "C:\\support\\next page.htm");
  EXPECT_EQ(page.model.form.caption, "The next page");
  EXPECT_EQ(exchange.MetaTimerTimer(), nullptr) << "a refresh loads once";

  // The viewer moved on before the time ran out: the refresh is dropped.
  EXPECT_EQ(exchange.MetaRefresh(page, viewer, 1, "next page.htm"), 1000);
  exchange.HotSpotClick(page, viewer, "docs/page2.htm");
  EXPECT_EQ(exchange.MetaTimerTimer(), nullptr);
  EXPECT_EQ(C("Viewer").fileName, "C:\\support\\docs\\page2.htm");

  exchange.Detach(page);
  EXPECT_EQ(exchange.MetaRefresh(page, viewer, 1, "next page.htm"), -1) << "a detached viewer has no handler";
}

}  // namespace
}  // namespace pkw::forms
