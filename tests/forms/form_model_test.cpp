// The page model: every registered class loads, the class ancestry the data exchange relies
// on, unknown classes and handlers refused, unknown properties kept, and access by name.
#include "forms/model/form_model.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/model/form_look.h"

namespace pkw::forms {
namespace {

// Every registered class is written into one page and must load with its common properties. The
// count pins the registry's size, so adding or removing a class shows up here.
TEST(FormClasses, AllThirtyNineLoadWithTheirProperties) {
  ASSERT_EQ(RegisteredClasses().size(), 39u);
  // The form's own Hint is set only to show that the file name replaces it.
  std::string text = "object Page: TForm\n  Caption = 'All'\n  Hint = 'ignored'\n";
  // Each component is named C plus its class name and gets Left 8, Hint V_ plus the class name,
  // and Tag 100.
  for (const ClassInfo* c : RegisteredClasses())
    text += "  object C" + std::string(c->name) + ": " + std::string(c->name) + "\n    Left = 8\n    Hint = 'V_" +
            std::string(c->name) + "'\n    Tag = 100\n  end\n";
  text += "end\n";
  // The folder part of the path is dropped, so m.file keeps only "all.dfm".
  const FormModel m = LoadFormModel(text, "C:\\support\\all.dfm");
  EXPECT_EQ(m.file, "all.dfm");
  EXPECT_EQ(m.form.hint, "all.dfm");  // the form's Hint is its file name
  EXPECT_EQ(m.form.caption, "All");
  ASSERT_EQ(m.components.size(), 39u);
  // Components keep the order of the text, which is the registry's order, so component k pairs
  // with class k.
  for (size_t k = 0; k < 39; ++k) {
    const FormComponent& c = m.components[k];
    const std::string what(RegisteredClasses()[k]->name);
    EXPECT_EQ(c.cls, RegisteredClasses()[k]) << what;
    EXPECT_EQ(c.left, 8) << what;
    EXPECT_EQ(c.hint, "V_" + what) << what;
    EXPECT_EQ(c.tag, 100) << what;
  }
}

TEST(FormClasses, AncestryAsTheDataExchangeSeesIt) {
  struct Row {
    const char* cls;
    const char* ancestor;
    bool is;
  };
  // Similar names are not enough. TMaskEdit is a TCustomEdit but not a TEdit, and TRichEdit is a
  // TCustomMemo but not a TMemo. A class counts as its own ancestor.
  const Row rows[] = {
      {"TBitBtn", "TButton", true},           {"TRzBmpButton", "TButton", false},
      {"TMaskEdit", "TEdit", false},          {"TMaskEdit", "TCustomEdit", true},
      {"TRichEdit", "TMemo", false},          {"TRichEdit", "TCustomMemo", true},
      {"TCheckListBox", "TListBox", false},   {"TPTShellTree", "TTreeView", false},
      {"TDriveComboBox", "TComboBox", false}, {"TEdit", "TEdit", true},
  };
  for (const Row& row : rows) {
    const ClassInfo* c = FindClass(row.cls);
    ASSERT_NE(c, nullptr) << row.cls;
    EXPECT_EQ(IsA(*c, row.ancestor), row.is) << row.cls << " is a " << row.ancestor;
  }
}

TEST(FormModel, RefusesUnknownClassesAndHandlersAndKeepsUnknownProperties) {
  struct Row {
    const char* what;
    const char* text;
    const char* message;  // '' when the page loads
  };
  // A row with an empty message must load, and every other row must throw with that message. A
  // TForm nested among the controls is refused as an unknown class.
  const Row rows[] = {
      {"unknown class", "object F: TForm\n object X: TWebBrowser\n end\nend", "unknown class \"TWebBrowser\""},
      {"unknown handler", "object F: TForm\n object B: TButton\n OnClick = DeleteAll\n end\nend",
       "unknown handler \"DeleteAll\" for OnClick"},
      {"form class among the controls", "object F: TForm\n object G: TForm\n end\nend", "unknown class \"TForm\""},
      {"unknown property", "object F: TForm\n object B: TButton\n Glow = 3\n Tag = 1\n end\nend", ""},
  };
  for (const Row& row : rows) {
    // The try branch finishes only when loading succeeded, which only the unknown-property row
    // expects.
    try {
      const FormModel m = LoadFormModel(row.text, "page.dfm");
      EXPECT_STREQ(row.message, "") << row.what;
      // Glow is kept aside in unknown, and the Tag after it is still read.
      ASSERT_EQ(m.components.size(), 1u) << row.what;
      ASSERT_EQ(m.components[0].unknown.size(), 1u) << row.what;
      EXPECT_EQ(m.components[0].unknown[0].name, "Glow") << row.what;
      EXPECT_EQ(m.components[0].tag, 1) << row.what;
    } catch (const FormModelError& e) {
      // The error text must hold the reason and the quoted file name. An empty expected message in
      // this branch means the page should have loaded.
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << row.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("\"page.dfm\""), std::string::npos) << row.what;
      EXPECT_NE(std::string(row.message), "") << row.what;
    }
  }
}

TEST(FormModel, EventsBindByNameAndPropertiesReadByName) {
  const FormModel m = LoadFormModel(
      "object F: TForm\n object E: TEdit\n Text = 'abc'\n MaxLength = 5\n TabOrder = 3\n OnChange = Edit1Change\n"
      " end\n object L: TListBox\n Items.Strings = (\n 'A'\n 'B')\n end\nend",
      "p.dfm");
  // This is a copy, because m is const and SetProperty changes the component.
  FormComponent e = m.components[0];
  EXPECT_EQ(e.Hooked("OnChange"), "Edit1Change");
  std::string value;
  // Property names match regardless of letter case, so "maxlength" finds MaxLength, and the value
  // comes back as text.
  ASSERT_TRUE(GetProperty(e, "maxlength", value));
  EXPECT_EQ(value, "5");
  // Values are given as text. "FALSE" clears the flag, while "many" is no number and is refused.
  ASSERT_TRUE(SetProperty(e, "Enabled", "FALSE"));
  EXPECT_FALSE(e.enabled);
  EXPECT_FALSE(SetProperty(e, "MaxLength", "many"));
  EXPECT_FALSE(GetProperty(e, "Items.Strings", value));  // an edit has no items
  // The list's strings come back joined, each ending in CR LF, so "A" and "B" give "A\r\nB\r\n".
  ASSERT_TRUE(GetProperty(m.components[1], "Items.Strings", value));
  EXPECT_EQ(value, "A\r\nB\r\n");
}

// A page shown at another screen's dots per inch than designed grows or shrinks as a whole:
// places, sizes and font heights together; a page that says Scaled = False stays as designed.
TEST(FormModel, ScalesToTheScreensDotsPerInch) {
  struct Row {
    const char* what;
    const char* form;  // the form's own lines
    int screen;
    int left, top, width, height, fontHeight, clientWidth, fontsMadeFor;
  };
  // Sizes scale by the screen's dots per inch over the designed value and round to the nearest
  // whole number. From 96 to 120 the factor is 1.25, so Left 16 becomes 20 and ClientWidth 400
  // becomes 500. From 120 to 96 it is 0.8, so 16 becomes 12.8, rounded to 13, and Top 8 becomes
  // 6.4, rounded to 6.
  const Row rows[] = {
      {"designed at 96 (not said), shown at 120", "", 120, 20, 10, 100, 20, -20, 500, 120},
      {"designed at 96, shown at 144", "  PixelsPerInch = 96\n", 144, 24, 12, 120, 24, -24, 600, 144},
      {"designed at 120, shown at 96", "  PixelsPerInch = 120\n", 96, 13, 6, 64, 13, -13, 320, 96},
      {"the same dots per inch", "  PixelsPerInch = 120\n", 120, 16, 8, 80, 16, -16, 400, 120},
      {"not scaled", "  Scaled = False\n", 144, 16, 8, 80, 16, -16, 400, 96},
  };
  for (const Row& row : rows) {
    FormModel m =
        LoadFormModel(std::string("object Page: TForm\n  ClientWidth = 400\n  ClientHeight = 300\n") + row.form +
                          "  object Title: TLabel\n    Left = 16\n    Top = 8\n    Width = 80\n"
                          "    Height = 16\n    Font.Height = -16\n  end\nend\n",
                      "page.dfm");
    ScaleToScreen(m, row.screen);
    const FormComponent& title = *m.Find("Title");
    EXPECT_EQ(title.left, row.left) << row.what;
    EXPECT_EQ(title.top, row.top) << row.what;
    EXPECT_EQ(title.width, row.width) << row.what;
    EXPECT_EQ(title.height, row.height) << row.what;
    EXPECT_EQ(title.fontHeight, row.fontHeight) << row.what;
    EXPECT_EQ(m.form.width, row.clientWidth) << row.what;
    // ClientHeight 300 is three quarters of ClientWidth 400, and scaling keeps that ratio: 500
    // wide gives 375 high.
    EXPECT_EQ(m.form.height, row.clientWidth * 3 / 4) << row.what;
    // Afterwards pixelsPerInch is the screen's value. With Scaled = False it stays at the default
    // 96, though the page gives no PixelsPerInch line.
    EXPECT_EQ(m.form.pixelsPerInch, row.fontsMadeFor) << row.what;
  }
}

}  // namespace
}  // namespace pkw::forms
