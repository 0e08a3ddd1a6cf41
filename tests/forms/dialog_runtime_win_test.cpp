// The dialog runtime under Wine with real windows, driven from a second process (the page
// driver): navigation results, the cancel question, values written the moment a control
// changes, the refused close, and silent mode without a window.
#include "dialog_runtime_win.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"

namespace pkw::forms {
namespace {

constexpr char kPage[] = R"(object Page: TForm
  Caption = 'Driven page'
  ClientWidth = 400
  ClientHeight = 200
  object Next: TButton
    Left = 300
    Top = 160
    Width = 80
    Height = 24
    Caption = 'Next'
    Tag = 1
  end
  object Back: TButton
    Left = 210
    Top = 160
    Width = 80
    Height = 24
    Caption = 'Back'
    Tag = 2
  end
  object Quit: TButton
    Left = 10
    Top = 160
    Width = 80
    Height = 24
    Caption = 'Cancel'
    Tag = 3
  end
  object Custom: TButton
    Left = 110
    Top = 160
    Width = 80
    Height = 24
    Caption = 'Custom'
    Tag = 5
  end
  object Docs: TRzCheckBox
    Left = 10
    Top = 10
    Width = 200
    Height = 20
    Caption = 'Documentation'
    Hint = 'WANTDOCS'
  end
  object Typical: TRzRadioButton
    Left = 10
    Top = 40
    Width = 100
    Height = 20
    Caption = 'Typical'
    Hint = 'TYPICAL'
    Checked = True
  end
  object Full: TRzRadioButton
    Left = 120
    Top = 40
    Width = 100
    Height = 20
    Caption = 'Full'
    Hint = 'FULL'
  end
  object Name: TEdit
    Left = 10
    Top = 70
    Width = 200
    Height = 21
    Hint = 'USERNAME'
  end
  object Greeting: TLabel
    Left = 10
    Top = 100
    Width = 200
    Height = 16
    Caption = 'Hello'
  end
end
)";

std::string TempFolder() {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string folder = std::string(path) + "pkw_forms_test\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    folder = TempFolder();
    file = folder + "page.dfm";
    std::ofstream(file, std::ios::binary) << kPage;
    std::ofstream(file + ".pkwf", std::ios::binary) << "";
  }

  // Starts the driver with the steps; returns its process handle.
  PROCESS_INFORMATION Drive(const std::string& steps) {
    std::string command =
        std::string("\"") + PKW_PAGE_DRIVER + "\" pid:" + std::to_string(GetCurrentProcessId()) + " " + steps;
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    return pi;
  }
  static DWORD Finish(PROCESS_INFORMATION pi) {
    WaitForSingleObject(pi.hProcess, 20000);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }

  std::string folder, file;
};

TEST_F(RuntimeTest, NavigationAndTheCancelQuestionFromAnotherProcess) {
  struct Row {
    const char* what;
    const char* steps;
    int result;
    const char* control;
  };
  const Row rows[] = {
      {"Next", "click:Next", 6, ""},
      {"Back", "click:Back", 7, ""},
      {"named result", "click:Custom", 8, "Custom"},
      {"close refused, then Cancel answered No keeps the page, Yes cancels",
       "close sleep:300 click:Quit answer:no sleep:300 click:Quit answer:yes", 2, ""},
  };
  for (const Row& row : rows) {
    DialogRuntime runtime({folder, [] { return false; }, {}});
    runtime.LoadDialog("3", file);
    runtime.FillDialogFromVariables("3");
    PROCESS_INFORMATION driver = Drive(row.steps);
    std::string control;
    const auto result = static_cast<int>(runtime.ShowDialogWindow("3", "page", true, control));
    EXPECT_EQ(Finish(driver), 0u) << row.what;
    EXPECT_EQ(result, row.result) << row.what;
    EXPECT_EQ(control, row.control) << row.what;
    EXPECT_EQ(runtime.CancelRequested(), row.result == 2) << row.what;
    EXPECT_TRUE(IsWindowVisible(runtime.FindWindow("3")->hwnd())) << row.what << ": a modal page stays on screen";
  }
}

TEST_F(RuntimeTest, ControlsWriteTheirVariablesTheMomentTheyChange) {
  DefineVariable("USERNAME", "", "test");
  DialogRuntime runtime({folder, [] { return false; }, {}});
  runtime.LoadDialog("3", file);
  runtime.FillDialogFromVariables("3");
  PROCESS_INFORMATION driver = Drive("click:Docs click:Full type:Name:Ann click:Next");
  std::string control;
  const auto result = static_cast<int>(runtime.ShowDialogWindow("3", "page", true, control));
  EXPECT_EQ(Finish(driver), 0u);
  EXPECT_EQ(result, 6);
  EXPECT_EQ(GetVariable("WANTDOCS"), "TRUE");
  EXPECT_EQ(GetVariable("FULL"), "TRUE");
  EXPECT_EQ(GetVariable("TYPICAL"), "FALSE");
  EXPECT_EQ(GetVariable("USERNAME"), "Ann");
}

TEST_F(RuntimeTest, RulesFollowClicksAndTypingFromAnotherProcess) {
  std::ofstream(file + ".pkwf", std::ios::binary)
      << "0001Docs.Checked = False)  THEN  Next.Enabled := False;\r\n"
         "0002Docs.Checked = True)  THEN  Next.Enabled := True;\r\n"
         "\r\n"
         "0004Name.Text <> Greeting.Caption)  THEN  Greeting.Caption := Name.Text;\r\n"
         "0005this line is no rule\r\n";
  std::vector<std::string> log;
  DialogRuntime runtime({folder, [] { return false; }, {}, [&log](std::string_view l) { log.emplace_back(l); }});
  runtime.LoadDialog("3", file);
  runtime.FillDialogFromVariables("3");
  PROCESS_INFORMATION driver =
      Drive("enabled:Next:no click:Docs enabled:Next:yes type:Name:Ann text:Greeting:Ann click:Docs enabled:Next:no "
            "click:Docs enabled:Next:yes click:Next");
  std::string control;
  const auto result = static_cast<int>(runtime.ShowDialogWindow("3", "page", true, control));
  EXPECT_EQ(Finish(driver), 0u) << "a step did not see the state it waited for";
  EXPECT_EQ(result, 6);
  EXPECT_EQ(runtime.FindDialog("3")->model.Find("Greeting")->caption, "Ann");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("page.dfm.pkwf line 5"), std::string::npos) << log[0];
}

TEST_F(RuntimeTest, SilentModeAnswersNextWithoutAWindow) {
  DialogRuntime runtime({folder, [] { return true; }, {}});
  runtime.LoadDialog("3", file);
  runtime.FillDialogFromVariables("3");
  std::string control;
  EXPECT_EQ(runtime.ShowDialogWindow("3", "page", true, control), 6u);
  EXPECT_EQ(runtime.ShowDialogWindow("3", "page", false, control), 6u);
  EXPECT_FALSE(IsWindowVisible(runtime.FindWindow("3")->hwnd()));
  EXPECT_EQ(FindWindowA("TPoolTemplate", nullptr) != nullptr && IsWindowVisible(FindWindowA("TPoolTemplate", nullptr)),
            false);
}

TEST_F(RuntimeTest, MalformedAndMissingFilesFailTheLoad) {
  DialogRuntime runtime({folder, [] { return false; }, {}});
  std::ofstream(folder + "bad.dfm", std::ios::binary) << "object F: TForm\n object X: TWebBrowser\n end\nend\n";
  std::ofstream(folder + "bad.dfm.pkwf", std::ios::binary) << "";
  try {
    runtime.LoadDialog("1", folder + "bad.dfm");
    ADD_FAILURE() << "an unknown class was loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("unknown class \"TWebBrowser\""), std::string::npos) << e.what();
  }
  EXPECT_THROW(runtime.LoadDialog("2", folder + "none.dfm"), std::runtime_error);
}

}  // namespace
}  // namespace pkw::forms
