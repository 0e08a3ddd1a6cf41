// A page's own windows under Wine: the controls stack as designed whatever order they were
// made in, a control shows or hides as its model and the selected tab page say, each time
// that changes, and the dialog keys work on a page whatever loop hands out its messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "forms/windows/dialog_runtime_win.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

using test::ControlNamed;
using test::NameOf;
using test::PumpUntil;
using test::TempFolder;

// The designer text of one control of the page: name, class, place and extra lines.
std::string Control(const std::string& name, const std::string& cls, int left, int top, const std::string& extra = "",
                    const std::string& inside = "") {
  return "  object " + name + ": " + cls + "\n    Left = " + std::to_string(left) +
         "\n    Top = " + std::to_string(top) + "\n    Width = 120\n    Height = 40\n" + extra + inside + "  end\n";
}

std::string PageText(const std::string& controls) {
  return "object Stack: TForm\n  Caption = 'Stack'\n  ClientWidth = 400\n  ClientHeight = 300\n" + controls + "end\n";
}

// The names of the page's child windows from the top of the stack down.
std::vector<std::string> StackOf(HWND page) {
  std::vector<std::string> names;
  for (HWND w = GetWindow(page, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (std::string name = NameOf(w); !name.empty()) names.push_back(name);
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
  return text;
}

bool Shown(HWND w) { return (GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE) != 0; }

class PageWindowTest : public pkw::test::EngineTest {
 protected:
  void SetUp() override { ResetEngineState(engine); }
  void TearDown() override { runtime.HideDialog("1"); }

  HWND Show(const std::string& designer) {
    std::ofstream(folder + "stack.dfm", std::ios::binary) << designer;
    std::ofstream(folder + "stack.dfm.pkwf", std::ios::binary) << "";
    runtime.LoadDialog("1", folder + "stack.dfm");
    runtime.FillDialogFromVariables("1");
    std::string control;
    return reinterpret_cast<HWND>(runtime.ShowDialogWindow("1", "stack", false, control));
  }

  std::string folder = TempFolder("pkw_page_window");
  DialogRuntime runtime{engine, pkw::test::SystemFiles(), {TempFolder("pkw_page_window"), [] { return false; }, {}}};
};

TEST_F(PageWindowTest, ControlsStackAsDesignedWhateverOrderTheyWereMadeIn) {
  const std::string tab = "    TabOrder = ";
  struct Row {
    const char* what;
    std::string controls;
    const char* stack;  // top first
  };
  const Row rows[] = {
      {"made in their tab order: the order they were made in",
       Control("A", "TEdit", 0, 0, tab + "0\n") + Control("B", "TEdit", 0, 50, tab + "1\n") +
           Control("C", "TEdit", 0, 100, tab + "2\n"),
       "A B C"},
      {"the first two in place, the last two swapped",
       Control("A", "TEdit", 0, 0, tab + "0\n") + Control("B", "TEdit", 0, 50, tab + "1\n") +
           Control("D", "TEdit", 0, 100, tab + "3\n") + Control("C", "TEdit", 0, 150, tab + "2\n"),
       "A B C D"},
      {"a banner panel made first goes below what lies on it, its own label just above it",
       Control("Banner", "TPanel", 0, 0, "", Control("Inside", "TLabel", 4, 4)) +
           Control("Second", "TEdit", 0, 50, tab + "1\n") + Control("First", "TEdit", 0, 100, tab + "0\n") +
           Control("Free", "TLabel", 0, 150),
       "First Second Free Inside Banner"},
  };
  for (const Row& row : rows) {
    const HWND page = Show(PageText(row.controls));
    ASSERT_NE(page, nullptr) << row.what;
    EXPECT_EQ(Joined(StackOf(page)), row.stack) << row.what;
    runtime.HideDialog("1");
  }
}

TEST_F(PageWindowTest, ControlsShowAndHideAsTheirModelAndTheSelectedTabPageSay) {
  const HWND page = Show(PageText(
      Control("Hidden", "TLabel", 200, 0, "    Caption = 'hidden'\n    Visible = False\n") +
      Control("Pages", "TPageControl", 0, 0, "",
              Control("Sheet1", "TTabSheet", 0, 0, "    Caption = 'One'\n", Control("OnOne", "TEdit", 4, 4)) +
                  Control("Sheet2", "TTabSheet", 0, 0, "    Caption = 'Two'\n", Control("OnTwo", "TEdit", 4, 4)))));
  ASSERT_NE(page, nullptr);
  HWND hidden = ControlNamed(page, "Hidden"), tabs = ControlNamed(page, "Pages");
  HWND onOne = ControlNamed(page, "OnOne"), onTwo = ControlNamed(page, "OnTwo");
  ASSERT_TRUE(hidden && tabs && onOne && onTwo);
  EXPECT_FALSE(Shown(hidden)) << "a control designed invisible";
  EXPECT_TRUE(Shown(onOne)) << "a control on the selected tab page";
  EXPECT_FALSE(Shown(onTwo)) << "a control on another tab page";

  // The other tab chosen, as a click does: its page's control shows, the first one's hides.
  SendMessageA(tabs, TCM_SETCURSEL, 1, 0);
  NMHDR change{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(page, WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
  EXPECT_FALSE(Shown(onOne)) << "the first page's control once the second tab is chosen";
  EXPECT_TRUE(Shown(onTwo)) << "the second page's control once its tab is chosen";

  // The model says visible, then invisible again: the window follows each time it is drawn.
  Page* model = runtime.FindDialog("1");
  ASSERT_NE(model, nullptr);
  FormComponent* label = nullptr;
  for (FormComponent& c : model->model.components)
    if (c.name == "Hidden") label = &c;
  ASSERT_NE(label, nullptr);
  for (const bool visible : {true, false}) {
    label->visible = visible;
    runtime.FindWindow("1")->Push();
    EXPECT_EQ(Shown(hidden), visible) << "the label made " << (visible ? "visible" : "invisible") << " by its model";
  }
}

// Enter presses the focused push button or else the Default one, Esc the Cancel one, an access
// key its control, and Tab moves along the tab order; on a modeless page whose messages come
// from a plain loop (the interpreter's waits), as on a modal one.
TEST_F(PageWindowTest, DialogKeysPressTheDefaultAndCancelButtonsAndMoveTheFocus) {
  const std::string named = "    Tag = 5\n";
  const HWND page = Show(
      PageText(Control("Field", "TEdit", 0, 0, "    TabOrder = 0\n") +
               Control("Go", "TButton", 0, 50, named + "    Caption = 'Go'\n    Default = True\n    TabOrder = 2\n") +
               Control("Other", "TButton", 130, 50, named + "    Caption = '&Other'\n    TabOrder = 1\n") +
               Control("Stop", "TButton", 260, 50, named + "    Caption = 'Stop'\n    Cancel = True\n") +
               Control("Notes", "TMemo", 0, 100)));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(ControlNamed(page, "Go"), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  struct Row {
    const char* what;
    const char* focus;
    UINT message;
    WPARAM key;
    const char* pressed;  // the button whose click ended the page; nullptr: the focus moved to moved
    const char* moved;
  };
  const Row rows[] = {
      {"Enter in an edit: the default button", "Field", WM_KEYDOWN, VK_RETURN, "Go", nullptr},
      {"Enter on another button: that button", "Other", WM_KEYDOWN, VK_RETURN, "Other", nullptr},
      {"Esc: the cancel button", "Field", WM_KEYDOWN, VK_ESCAPE, "Stop", nullptr},
      {"Esc in a memo: the cancel button", "Notes", WM_KEYDOWN, VK_ESCAPE, "Stop", nullptr},
      {"Alt+O: the button of that access key", "Field", WM_SYSCHAR, 'o', "Other", nullptr},
      {"Tab: the next in tab order", "Field", WM_KEYDOWN, VK_TAB, nullptr, "Other"},
  };
  Page& model = *runtime.FindDialog("1");
  for (const Row& row : rows) {
    model.resultCode = -1;
    model.resultText.clear();
    SetFocus(ControlNamed(page, row.focus));
    PostMessageA(ControlNamed(page, row.focus), row.message, row.key, row.message == WM_SYSCHAR ? 1 << 29 : 1);
    if (row.pressed) {
      EXPECT_TRUE(PumpUntil([&] { return model.resultCode != -1; })) << row.what;
      EXPECT_EQ(model.resultText, row.pressed) << row.what;
    } else {
      EXPECT_TRUE(PumpUntil([&] { return GetFocus() == ControlNamed(page, row.moved); })) << row.what;
    }
  }
}

}  // namespace
}  // namespace pkw::forms
