// The progress refresh of the page on screen over the model: which controls it touches, the
// published progress numbers (64-bit, scaled; full when they are no integers), the bound bars
// and the marquee mode; the page's caption is left as its fill made it.
#include <gtest/gtest.h>

#include "core/variables.h"
#include "forms/exchange/dialog_exchange.h"
#include "fake_form_system.h"
#include "core/engine_state.h"
#include "engine_fixture.h"

namespace pkw::forms {
namespace {

// Status and Bar carry Tag 1 and are the controls checked for the progress text and bar. Bound
// carries Tag 100 and names PERCENT in its Hint. Gauge is never checked.
constexpr char kProgressPage[] = R"(object Progress: TForm
  Caption = 'Installing $TITLE$'
  object Status: TStaticText
    Tag = 1
  end
  object Bar: TProgressBar
    Tag = 1
  end
  object Gauge: TGauge
    Tag = 1
  end
  object Bound: TProgressBar
    Tag = 100
    Hint = 'PERCENT'
  end
end
)";

class ProgressTest : public pkw::test::EngineTest {
 protected:
  // TITLE is defined before the model is loaded and filled, so the fill replaces $TITLE$ in the
  // form caption once. The refresh rows then expect that caption to stay.
  void SetUp() override {
    ClearVariables(engine);
    DefineVariable(engine, "TITLE", "TvDraft", "test");
    page.model = LoadFormModel(kProgressPage, "Progress.dfm");
    exchange.Fill(page);
  }
  // Dereferences the result of Find directly. Every name the test passes is a control of
  // kProgressPage.
  FormComponent& C(std::string_view name) { return *page.model.Find(name); }

  FakeSystem system;
  pkw::test::FakeFiles files;
  DialogShared shared;
  PageExchange exchange{shared, system, files, engine};
  Page page;
};

TEST_F(ProgressTest, PublishedProgressReachesTheBarsAndTheCaptionKeepsItsSuffix) {
  struct Row {
    const char* what;
    const char* position;
    const char* max;
    const char* mode;
    const char* percent;
    int64_t barMax, barPosition;
    bool marquee;
    int64_t bound;
  };
  const Row rows[] = {
      {"plain numbers", "50", "100", "", "25", 100, 50, false, 25},
      {"a 64-bit maximum is scaled to fit the bar", "2500000000", "5000000000", "", "25", 4882812, 2441406, false, 25},
      {"the largest 32-bit maximum is kept", "7", "2147483647", "", "25", 2147483647, 7, false, 25},
      {"a position that is no number shows full", "abc", "100", "", "25", 100, 100, false, 25},
      {"a maximum that is no number shows full", "1", "", "", "25", 100, 100, false, 25},
      {"marquee mode", "1", "100", "MARQUEE", "25", 100, 100, true, 25},
      {"a bound bar whose variable is no integer shows full", "3", "100", "", "many", 100, 3, false, 100},
  };
  for (const Row& row : rows) {
    // Resets the bar before each row so that a row's expected max and position come only from that
    // row's variables, not from the previous refresh.
    C("Bar").max = 100, C("Bar").position = 0;
    DefineVariable(engine, "QARN_thProgressText", "Copying new files", "test");
    DefineVariable(engine, "QARN_thProgress", row.position, "test");
    DefineVariable(engine, "QARN_thMax", row.max, "test");
    DefineVariable(engine, "QARN_thMin", "0", "test");
    DefineVariable(engine, "PROGRESSMODE", row.mode, "test");
    DefineVariable(engine, "PERCENT", row.percent, "test");
    // The refresh reads the variables named from the "$QARN$" prefix defined just above: the text,
    // position, maximum and minimum. PROGRESSMODE and PERCENT are read by their own names.
    exchange.RefreshProgress(&page, "$QARN$", true, 0, 0, 0);
    // The caption still shows $TITLE$ as filled in SetUp, with the suffix added. The refresh must
    // not rebuild it from the raw designer caption.
    EXPECT_EQ(page.model.form.caption, "Installing TvDraft - Pakworth Wizard") << row.what;
    EXPECT_EQ(C("Status").caption, "Copying new files") << row.what;
    // In marquee mode the max and position are not checked. The row's 100/100 values are never
    // compared.
    EXPECT_EQ(C("Bar").style == "marquee", row.marquee) << row.what;
    if (!row.marquee) {
      // In the 64-bit row, 5000000000 / 1024 = 4882812.5 and 2500000000 / 1024 = 2441406.25. So
      // the expected values equal both numbers divided by 1024 with the fraction dropped.
      // 2147483647 still fits 32 bits and is expected unchanged.
      EXPECT_EQ(C("Bar").max, row.barMax) << row.what;
      EXPECT_EQ(C("Bar").position, row.barPosition) << row.what;
    }
    // Bound has Tag 100 and Hint 'PERCENT', so it follows that variable. "many" is no integer, so
    // the bar is expected full at 100.
    EXPECT_EQ(C("Bound").position, row.bound) << row.what;
    // After each refresh the cancel variable under the same prefix is expected to read FALSE.
    EXPECT_EQ(GetVariable(engine, "QARN_thCancelled"), "FALSE") << row.what;
  }
}

}  // namespace
}  // namespace pkw::forms
