// The rules of a page: the line format, evaluation in file order with property references on
// both sides, properties by name per class, writes that change nothing, rules that chase each
// other, lines that are not rules, and the rules running after handler writes, the scroll
// gate, fill, detach and the progress refresh.
#include "forms/exchange/dialog_rules.h"

#include <gtest/gtest.h>

#include "core/variables.h"
#include "fake_form_system.h"
#include "core/engine_state.h"
#include "engine_fixture.h"

namespace pkw::forms {
namespace {

// Each row gives a raw rule line and the DialogRule expected from ParseDialogRule. Rows cover the
// four skipped leading characters, both comparisons, blanks and dots inside values, and lines that
// stop short of a full rule.
TEST(DialogRuleFormat, LinesSplitIntoTheirParts) {
  // The fields of want follow DialogRule's member order: negate, leftComp, leftProp, value,
  // targetComp, targetProp, newValue, complete.
  struct Row {
    const char* what;
    const char* line;
    DialogRule want;
  };
  // The "<>" row shows the parser finding the later "<>" in the new value and taking it as the
  // comparison, so every part after leftComp lands wrong and complete stays false. The rows after
  // it show that a missing ";" or "THEN" keeps the parts parsed so far and leaves complete false.
  const Row rows[] = {
      {"equality",
       "0001Accept.Checked = True)  THEN  Next.Enabled := True;",
       {false, "Accept", "Checked", "True", "Next", "Enabled", "True", true}},
      {"inequality; what follows the ; is ignored",
       "abcdAccept.Checked <> True)  THEN  Next.Enabled := False;  x := y",
       {true, "Accept", "Checked", "True", "Next", "Enabled", "False", true}},
      {"the four leading characters are never read",
       ".=:;Edit1.Text = )  THEN  Label1.Caption := ;",
       {false, "Edit1", "Text", "", "Label1", "Caption", "", true}},
      {"references and dots in values",
       "    Licence.MaxLength = Gate.MaxLength)  THEN  Ver.Caption := 2.0;",
       {false, "Licence", "MaxLength", "Gate.MaxLength", "Ver", "Caption", "2.0", true}},
      {"blanks inside values are kept",
       "    Mode.Text =  a b )  THEN  Info.Caption :=  c ;",
       {false, "Mode", "Text", " a b ", "Info", "Caption", " c ", true}},
      {"a new value holding <> makes an inequality with parts from the wrong places",
       "    Mode.Text = a)  THEN  Info.Caption := x <> y;",
       {true, "Mode", "Text = a)  THEN  Info.Caption := x", "", "", "", "", false}},
      {"no ; at the end", "    A.B = 1)  THEN  C.D := 2", {false, "A", "B", "1", "C", "D", "", false}},
      {"no THEN", "    A.B = 1 C.D := 2;", {false, "A", "B", "", "", "", "", false}},
      {"empty line", "", {false, "", "", "", "", "", "", false}},
      {"shorter than the four unread characters", "A.B", {false, "", "", "", "", "", "", false}},
  };
  // Each field is compared on its own line, so a failure names both the field and the row's
  // description.
  for (const Row& row : rows) {
    const DialogRule r = ParseDialogRule(row.line);
    EXPECT_EQ(r.negate, row.want.negate) << row.what;
    EXPECT_EQ(r.leftComp, row.want.leftComp) << row.what;
    EXPECT_EQ(r.leftProp, row.want.leftProp) << row.what;
    EXPECT_EQ(r.value, row.want.value) << row.what;
    EXPECT_EQ(r.targetComp, row.want.targetComp) << row.what;
    EXPECT_EQ(r.targetProp, row.want.targetProp) << row.what;
    EXPECT_EQ(r.newValue, row.want.newValue) << row.what;
    EXPECT_EQ(r.complete, row.want.complete) << row.what;
  }
  // RuleLines splits on "\r\n", a lone "\n" or a lone "\r". The empty line between two "\r\n" is
  // kept as an empty entry.
  EXPECT_EQ(RuleLines("a\r\n\r\nb\nc\rd"), (std::vector<std::string>{"a", "", "b", "c", "d"}));
  // A line end at the very end yields no trailing empty entry.
  EXPECT_EQ(RuleLines("a\r\n"), (std::vector<std::string>{"a"}));
}

// A designer text form used by every test in this file. Each Hint names the variable that the
// control's handler writes. Typical and Full are radio buttons of one group. Licence starts with
// MaxLength 7, and Bar starts with Max 100.
constexpr char kPage[] = R"(object Page: TForm
  object Accept: TRzCheckBox
    Hint = 'ACCEPT'
  end
  object Next: TButton
    Caption = 'Next'
    Tag = 1
  end
  object Licence: TMemo
    ReadOnly = True
    ScrollBars = ssVertical
    MaxLength = 7
  end
  object Name: TEdit
    Hint = 'USER'
  end
  object Copy: TEdit
    Hint = 'COPY'
  end
  object Info: TLabel
    Caption = 'info'
  end
  object Typical: TRzRadioButton
    Checked = True
  end
  object Full: TRzRadioButton
  end
  object Bar: TProgressBar
    Max = 100
  end
  object Speed: TTrackBar
    Hint = 'SPEED'
  end
  object Mode: TComboBox
    Items.Strings = (
      'Fast'
      'Full')
  end
  object Items: TListBox
    Items.Strings = (
      'A'
      'B')
  end
end
)";

// Gives each test a fresh page built from kPage, with rule evaluation installed and every logged
// rule fault collected in log.
class RulesTest : public pkw::test::EngineTest {
 protected:
  // RulesApplyInFileOrder calls this again for each row, so variables, log and page all start over
  // per row.
  void SetUp() override {
    ClearVariables(engine);
    log.clear();
    page = Page{};
    page.model = LoadFormModel(kPage, "page.dfm");
    // Rule evaluation is installed into shared, and faults go to the lambda instead of the
    // engine's own log.
    UseDialogRules(shared, exchange, [this](std::string_view line) { log.emplace_back(line); });
  }
  // Dereferences Find without a check, so only names present in kPage may be passed.
  FormComponent& C(std::string_view name) { return *page.model.Find(name); }
  // Each call replaces the page's rule text and then evaluates it once.
  void Apply(std::string_view rules) {
    page.rules = rules;
    shared.applyRules(page);
  }

  FakeSystem system;
  pkw::test::FakeFiles files;
  DialogShared shared;
  // shared is declared before exchange, so it is already constructed when exchange takes it.
  PageExchange exchange{shared, system, files, engine};
  Page page;
  std::vector<std::string> log;
};

// Rows run in order on one page, so a row sees what earlier rows wrote. For example, the second
// Accept row is Unchanged because the first row already checked it. Names match in any letter
// case, and "true" is read back as "True". An Invalid write keeps the old value, and a property
// the class lacks is Missing and reads as "".
TEST_F(RulesTest, PropertiesByNamePerClassInTheDesignersTextForms) {
  struct Row {
    const char* component;
    const char* property;
    const char* set;
    SetResult result;
    const char* read;
  };
  const Row rows[] = {
      {"Accept", "Checked", "True", SetResult::Changed, "True"},
      {"accept", "CHECKED", "true", SetResult::Unchanged, "True"},
      {"Next", "Enabled", "False", SetResult::Changed, "False"},
      {"Next", "Caption", "&Install", SetResult::Changed, "&Install"},
      {"Licence", "MaxLength", "2147483647", SetResult::Changed, "2147483647"},
      {"Licence", "MaxLength", "all", SetResult::Invalid, "2147483647"},
      {"Name", "Text", "Ann", SetResult::Changed, "Ann"},
      {"Info", "Visible", "False", SetResult::Changed, "False"},
      {"Info", "Text", "x", SetResult::Missing, ""},
      {"Nobody", "Caption", "x", SetResult::Missing, ""},
      {"Bar", "Position", "40", SetResult::Changed, "40"},
      {"Speed", "Position", "3", SetResult::Changed, "3"},
      {"Mode", "ItemIndex", "1", SetResult::Changed, "1"},
      {"Items", "Items.Strings", "C\r\nD", SetResult::Changed, "C\r\nD\r\n"},
      {"Full", "Checked", "True", SetResult::Changed, "True"},
  };
  // The text of each check is built once so that both the set and the get failures name the write.
  for (const Row& row : rows) {
    const std::string what = std::string(row.component) + "." + row.property + " := " + row.set;
    EXPECT_EQ(SetComponentProperty(page, row.component, row.property, row.set), row.result) << what;
    EXPECT_EQ(GetComponentProperty(page, row.component, row.property), row.read) << what;
  }
  // Checking Full in the table above unchecked Typical, which kPage had checked.
  EXPECT_EQ(GetComponentProperty(page, "Typical", "Checked"), "False") << "checking Full unchecked its group";
  EXPECT_EQ(GetComponentProperty(page, "", "Caption"), "") << "the page itself is not among the components";
}

// ResolveRuleValue rewrites the value in place only when it names an existing component and one of
// its properties. So "2.0", "readme.txt", an unknown property and a three-part name all stay as
// written.
TEST_F(RulesTest, ValuesResolveOnlyRealPropertyReferences) {
  struct Row {
    const char* written;
    const char* resolved;
  };
  const Row rows[] = {
      {"Licence.MaxLength", "7"},
      {"LICENCE.maxlength", "7"},
      {"2.0", "2.0"},
      {"readme.txt", "readme.txt"},
      {"Licence.Colour", "Licence.Colour"},
      {"Info.Caption.x", "Info.Caption.x"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Row& row : rows) {
    std::string v = row.written;
    ResolveRuleValue(page, v);
    EXPECT_EQ(v, row.resolved) << row.written;
  }
}

// Each row is one rules file and one property read afterwards. Accept starts unchecked,
// Licence.MaxLength starts at 7 and Info.Caption starts as "info".
TEST_F(RulesTest, RulesApplyInFileOrder) {
  struct Row {
    const char* what;
    const char* rules;
    const char* component;
    const char* property;
    const char* want;
  };
  const Row rows[] = {
      {"= fires on equal values", "0001Accept.Checked = False)  THEN  Next.Enabled := False;", "Next", "Enabled",
       "False"},
      {"= does not fire on different values", "0001Accept.Checked = True)  THEN  Next.Enabled := False;", "Next",
       "Enabled", "True"},
      {"<> fires on different values", "0001Licence.MaxLength <> 2147483647)  THEN  Next.Enabled := False;", "Next",
       "Enabled", "False"},
      {"<> does not fire on equal values", "0001Licence.MaxLength <> 7)  THEN  Next.Enabled := False;", "Next",
       "Enabled", "True"},
      {"values compare in exact letter case", "0001Accept.Checked = false)  THEN  Next.Enabled := False;", "Next",
       "Enabled", "True"},
      {"names match in any letter case", "0001ACCEPT.checked = False)  THEN  nExt.ENABLED := False;", "Next", "Enabled",
       "False"},
      {"a reference as value", "0001Licence.MaxLength = Licence.MaxLength)  THEN  Info.Caption := read;", "Info",
       "Caption", "read"},
      {"a reference as new value", "0001Info.Caption = info)  THEN  Name.Text := Licence.MaxLength;", "Name", "Text",
       "7"},
      {"a later rule sees an earlier one's write",
       "0001Info.Caption = info)  THEN  Info.Caption := one;\r\n0002Info.Caption = one)  THEN  Copy.Text := two;",
       "Copy", "Text", "two"},
      {"the later of two rules on one property wins",
       "0001Info.Caption = info)  THEN  Next.Caption := A;\n0002Info.Caption = info)  THEN  Next.Caption := B;", "Next",
       "Caption", "B"},
      {"a missing left property reads '': an empty value fires", "0001Info.Nothing = )  THEN  Copy.Text := empty;",
       "Copy", "Text", "empty"},
      {"a missing target does nothing", "0001Info.Caption = info)  THEN  Ghost.Caption := x;", "Info", "Caption",
       "info"},
      {"2.0 is kept as written", "0001Info.Caption = info)  THEN  Copy.Text := 2.0;", "Copy", "Text", "2.0"},
  };
  // SetUp is rerun so that no row sees another row's writes or log lines.
  for (const Row& row : rows) {
    SetUp();
    Apply(row.rules);
    EXPECT_EQ(GetComponentProperty(page, row.component, row.property), row.want) << row.what;
    // No rule in these rows is malformed, so any log line is a failure and is shown with the row.
    EXPECT_TRUE(log.empty()) << row.what << ": " << (log.empty() ? "" : log[0]);
  }
}

TEST_F(RulesTest, LinesThatAreNoRulesAreSkippedAndLoggedOnce) {
  const char* rules = "0001Info.Caption = info)  THEN  Next.Caption := A\r\n"           // no ;
                      "\r\n"                                                            // empty: nothing to say
                      "0003Info.Caption = info)  THEN  Next.Caption := x <> y;\r\n"     // parts from the wrong places
                      "0004Info.Caption = info)  THEN  Licence.MaxLength := many;\r\n"  // no number
                      "0005Info.Caption = info)  THEN  Copy.Text := done;\r\n";
  Apply(rules);
  // For an edit, the text a rule writes is kept in the component's caption field.
  EXPECT_EQ(C("Copy").caption, "done") << "the good line after the bad ones still ran";
  EXPECT_EQ(C("Next").caption, "Next");
  EXPECT_EQ(C("Licence").maxLength, 7);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find("page.dfm.pkwf line 1"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("page.dfm.pkwf line 3"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("\"many\" is not a valid value for Licence.MaxLength"), std::string::npos) << log[2];
  // Running the same rules again tells the once-per-page format faults apart from the invalid
  // value, which is logged on every evaluation.
  log.clear();
  Apply(rules);
  EXPECT_EQ(log.size(), 1u) << "the format faults are logged once per page, the invalid value each time it is set";
}

// Three runs of Name's handler: the first changes Copy, the second finds the condition false, and
// the third fires a rule whose write leaves Copy as it was. Only the first may reach Copy's
// handler.
TEST_F(RulesTest, AWriteThatChangesNothingFiresNoHandler) {
  // Name's text copied into Copy: Copy's change handler writes COPY each time Copy changes.
  page.rules = "0001Name.Text <> Copy.Text)  THEN  Copy.Text := Name.Text;";
  C("Copy").Hook("OnChange", "Edit1Change");
  DefineVariable(engine, "COPY", "untouched", "test");
  C("Name").caption = "Ann";
  // The handler writes USER from Name and then runs the rules. The copy into Copy changes it and
  // fires Copy's hooked OnChange, which writes COPY.
  exchange.RunHandler(page, "Edit1Change", page.model.IndexOf("Name"));
  EXPECT_EQ(GetVariable(engine, "USER"), "Ann");
  EXPECT_EQ(GetVariable(engine, "COPY"), "Ann") << "the rule's write fired Copy's handler";
  DefineVariable(engine, "COPY", "untouched", "test");
  // Copy already holds "Ann", so "<>" is false and the rule does not fire.
  exchange.RunHandler(page, "Edit1Change", page.model.IndexOf("Name"));
  EXPECT_EQ(GetVariable(engine, "COPY"), "untouched") << "Copy already held the text: no handler ran";
  // This rule fires, but writing "Ann" over "Ann" changes nothing, so Copy's handler stays quiet.
  page.rules = "0001Name.Text = Ann)  THEN  Copy.Text := Ann;";
  exchange.RunHandler(page, "Edit1Change", page.model.IndexOf("Name"));
  EXPECT_EQ(GetVariable(engine, "COPY"), "untouched");
}

// Rule evaluation nests through change handlers. The nesting is cut past 8 levels with a log line,
// and page.ruleDepth must return to 0 afterwards.
TEST_F(RulesTest, RulesThatChaseEachOtherEnd) {
  // Each write fires Name's change handler, which runs the rules again: without the guard the
  // text would flip for ever.
  page.rules = "0001Name.Text = a)  THEN  Name.Text := b;\r\n"
               "0002Name.Text = b)  THEN  Name.Text := a;\r\n";
  C("Name").Hook("OnChange", "Edit1Change");
  C("Name").caption = "a";
  exchange.RunHandler(page, "Edit1Change", page.model.IndexOf("Name"));
  const std::string text = C("Name").caption;
  // Where the chase stops depends on the depth reached, so either text is accepted.
  EXPECT_TRUE(text == "a" || text == "b") << text;
  EXPECT_EQ(GetVariable(engine, "USER"), text) << "the variable follows the last write";
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("nested more than 8 deep"), std::string::npos) << log[0];
  EXPECT_EQ(page.ruleDepth, 0);

  // Two check boxes chasing through their click handlers end the same way.
  log.clear();
  // Four rules that keep flipping Accept and Full through their click handlers. Each write fires
  // the other's OnClick, which runs the rules again.
  page.rules = "0001Accept.Checked = True)  THEN  Full.Checked := True;\r\n"
               "0002Full.Checked = True)  THEN  Accept.Checked := False;\r\n"
               "0003Accept.Checked = False)  THEN  Full.Checked := False;\r\n"
               "0004Full.Checked = False)  THEN  Accept.Checked := True;\r\n";
  C("Accept").Hook("OnClick", "CheckBox1Click");
  C("Full").Hook("OnClick", "RadioButton1Click");
  C("Accept").checked = true;
  exchange.RunHandler(page, "CheckBox1Click", page.model.IndexOf("Accept"));
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(page.ruleDepth, 0);
}

// kMaxRuleLinesPerEvaluation filler lines come first. They never fire, because Info.Caption is
// "info", not "none". The one line that would fire sits past them.
TEST_F(RulesTest, ALongRuleFileIsCutAndSaysSo) {
  std::string rules;
  for (int n = 0; n < kMaxRuleLinesPerEvaluation; ++n)
    rules += "0001Info.Caption = none)  THEN  Next.Caption := x;\r\n";
  rules += "0001Info.Caption = info)  THEN  Copy.Text := past the end;\r\n";
  const std::string before = C("Copy").caption;
  Apply(rules);
  // Copy.Text is held in caption, and it is compared with its value before the rules ran.
  EXPECT_EQ(C("Copy").caption, before) << "the line after the cut did not run";
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("hold more than 4096 lines"), std::string::npos) << log[0];
}

// Five rules follow each runtime step in turn: Fill, the scroll gate, a click, a progress refresh
// and Detach. Each check traces which rule fired at that step.
TEST_F(RulesTest, RulesRunAfterEveryChangeTheRuntimeMakes) {
  // A licence gate: Next follows the scroll gate and the tick; the progress text follows the bar.
  page.rules = "0001Licence.MaxLength <> 2147483647)  THEN  Next.Enabled := False;\r\n"
               "0002Accept.Checked = False)  THEN  Next.Enabled := False;\r\n"
               "0003Licence.MaxLength = 2147483647)  THEN  Info.Caption := read;\r\n"
               "0004Info.Caption = read)  THEN  Copy.Text := Accept.Checked;\r\n"
               "0005Bar.Position = 100)  THEN  Info.Caption := complete;\r\n";
  // At fill, Licence.MaxLength is 7, so rule 1 disables Next. Rule 4 cannot fire yet, because
  // Info.Caption is still "info".
  exchange.Fill(page);
  EXPECT_EQ(C("Next").enabled, false) << "fill";
  EXPECT_FALSE(IsVariableDefined(engine, "COPY")) << "handlers stay quiet while the page is filled";

  // Reaching the end of Licence makes MaxLength 2147483647, which Licence.MaxLength = 2147483647
  // tests. Rule 3 then sets Info to "read", and rule 4 copies Accept.Checked ("False") into Copy.
  exchange.GateReachedEnd(page, page.model.IndexOf("Licence"));
  EXPECT_EQ(C("Info").caption, "read") << "scroll gate";
  EXPECT_EQ(GetVariable(engine, "COPY"), "False") << "a rule's write fired Copy's handler";

  C("Accept").checked = true;
  // The click writes ACCEPT and reruns the rules. Rule 4 now copies "True" into Copy, which
  // changes it.
  exchange.Fire(page, page.model.IndexOf("Accept"), "OnClick");
  EXPECT_EQ(GetVariable(engine, "ACCEPT"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "COPY"), "True") << "check box handler";
  // Nothing undoes Next's state: a rule that enables it is the page's business.
  page.rules += "0006Accept.Checked = True)  THEN  Next.Enabled := True;\r\n";
  exchange.Fire(page, page.model.IndexOf("Accept"), "OnClick");
  EXPECT_TRUE(C("Next").enabled);

  // The main bar is Tag 1 only on the progress page; a bound bar would read its Hint.
  C("Bar").tag = 1;
  exchange.RefreshProgress(&page, "copying", false, 100, 100, 0);
  EXPECT_EQ(C("Info").caption, "complete") << "progress refresh";

  // Info is set back to "read" and Copy is emptied, so that rule 4 must write again during Detach.
  C("Info").caption = "read";
  C("Copy").caption = "";
  DefineVariable(engine, "COPY", "", "test");
  exchange.Detach(page);
  EXPECT_EQ(C("Copy").caption, "True") << "detach";
  // The rules ran and wrote Copy, but Copy's handler did not write COPY.
  EXPECT_EQ(GetVariable(engine, "COPY"), "") << "handlers stay quiet while the page is detached";
}

}  // namespace
}  // namespace pkw::forms
