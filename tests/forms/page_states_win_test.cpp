// The page window's states under Wine, driven from a second process where a user would act:
// minimising to the tray by the page's own button and back by the tray click, a refused close
// that restores a minimised page; the place of a page (remembered, centred after a size
// change); the support folder current while a page is up; and what the progress refresh
// shows (the caption's suffix kept, the marquee bar, bound controls).
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <fstream>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "forms/windows/dialog_runtime_win.h"
#include "messages/messages.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

using test::ControlNamed;
using test::FinishDriver;
using test::PumpUntil;
using test::StartDriver;
using test::TempFolder;

constexpr char kPage[] = R"(object Page: TForm
  Caption = 'Copying'
  ClientWidth = 400
  ClientHeight = 200
  object Status: TStaticText
    Left = 10
    Top = 10
    Width = 300
    Height = 17
    Tag = 1
  end
  object Bar: TProgressBar
    Left = 10
    Top = 40
    Width = 300
    Height = 17
    Tag = 1
  end
  object Dest: TEdit
    Left = 10
    Top = 70
    Width = 300
    Height = 21
    Hint = 'TARGETDIR'
  end
  object Shown: TEdit
    Left = 10
    Top = 100
    Width = 300
    Height = 21
    Hint = 'TARGETDIR'
    Tag = 100
  end
  object Next: TButton
    Left = 300
    Top = 160
    Width = 80
    Height = 24
    Caption = 'Next'
    Tag = 1
  end
end
)";

class PageStatesTest : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    ResetEngineState(engine);
    engine.messages.SetCaption("", false);
    folder = TempFolder("pkw_page_states");
    Write("page.dfm", kPage);
    // The same page in another size.
    std::string wide = kPage;
    wide.replace(wide.find("ClientWidth = 400"), 17, "ClientWidth = 480");
    Write("wide.dfm", wide);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder + name, std::ios::binary) << text;
    std::ofstream(folder + name + ".pkwf", std::ios::binary) << "";
  }
  // The page shown modeless under key; its window.
  HWND Show(DialogRuntime& runtime, const std::string& key, const std::string& file) {
    runtime.LoadDialog(key, folder + file);
    runtime.FillDialogFromVariables(key);
    std::string control;
    return reinterpret_cast<HWND>(runtime.ShowDialogWindow(key, "page", false, control));
  }
  // The driver's steps, with this process serving its pages meanwhile.
  static DWORD Drive(const std::string& steps) {
    PROCESS_INFORMATION driver = StartDriver(PKW_PAGE_DRIVER, steps);
    PumpUntil([&driver] { return !driver.hProcess || WaitForSingleObject(driver.hProcess, 0) == WAIT_OBJECT_0; });
    return FinishDriver(driver);
  }

  std::string folder;
};

TEST_F(PageStatesTest, MinimiseToTheTrayAndBackAndARefusedCloseRestores) {
  struct Row {
    const char* what;
    bool trayIcon;
    const char* steps;
  };
  const Row rows[] = {
      {"with the tray icon the minimise button hides the page; the tray click brings it back", true,
       "minimize state:hidden tray state:normal"},
      {"with the tray icon a refused close brings the page back from the tray", true,
       "minimize state:hidden close state:normal"},
      {"without a tray icon the page minimises; a refused close restores it", false,
       "minimize state:minimized close state:normal"},
  };
  for (const Row& row : rows) {
    DialogRuntime runtime(engine, pkw::test::SystemFiles(),
                          {folder, [] { return false; }, {}, {}, kWatchdogPeriodMs, [&row] { return row.trayIcon; }});
    HWND page = Show(runtime, "1", "page.dfm");
    ASSERT_TRUE(IsWindowVisible(page)) << row.what;
    // Without a setup around it, the driver's tray click goes to the helper form itself, which
    // the setup makes at the icon's first click.
    if (row.trayIcon) runtime.Pool().hwnd();
    EXPECT_EQ(Drive(row.steps), 0u) << row.what;
    EXPECT_TRUE(IsWindowVisible(page) && !IsIconic(page)) << row.what;
    runtime.HideDialog("1");
  }
}

TEST_F(PageStatesTest, APageKeepsThePlaceOfTheOneBeforeUnlessItsSizeDiffers) {
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  HWND first = Show(runtime, "1", "page.dfm");
  RECT r{};
  GetWindowRect(first, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2) << "the first page is centred";
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2) << "the first page is centred";
  SetWindowPos(first, nullptr, 17, 23, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // the user moved it
  runtime.HideDialog("1");
  HWND second = Show(runtime, "2", "page.dfm");
  GetWindowRect(second, &r);
  EXPECT_EQ(r.left, 17) << "a page of the same size takes the last place";
  EXPECT_EQ(r.top, 23) << "a page of the same size takes the last place";
  runtime.HideDialog("2");
  HWND wide = Show(runtime, "3", "wide.dfm");
  GetWindowRect(wide, &r);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2) << "another size is centred";
  runtime.HideDialog("3");
}

// What the current folder was while the modal page waited.
std::string g_folderWhileShown;

// A named callback: i686's CALLBACK is stdcall, which a lambda does not convert to.
void CALLBACK NoteFolderWhileShown(HWND, UINT, UINT_PTR, DWORD) {
  char now[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, now);
  g_folderWhileShown = now;
}

TEST_F(PageStatesTest, TheSupportFolderIsCurrentWhileAPageIsUp) {
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  runtime.LoadDialog("1", folder + "page.dfm");
  runtime.FillDialogFromVariables("1");
  g_folderWhileShown.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, NoteFolderWhileShown);
  PROCESS_INFORMATION driver = StartDriver(PKW_PAGE_DRIVER, "sleep:500 click:Next");
  std::string control;
  EXPECT_EQ(runtime.ShowDialogWindow("1", "page", true, control), 6u);
  KillTimer(nullptr, timer);
  EXPECT_EQ(FinishDriver(driver), 0u);
  EXPECT_EQ(g_folderWhileShown + "\\", folder);
  char after[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before) << "the folder before the page is current again";
}

TEST_F(PageStatesTest, ProgressRefreshKeepsTheCaptionAndDrivesTheBarAndBoundControls) {
  DefineVariable(engine, "TITLE", "TvDraft", "test");
  RefreshCaptionState(engine);
  DefineVariable(engine, "TARGETDIR", "C:\\Tarvell\\", "test");
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  HWND page = Show(runtime, "1", "page.dfm");
  HWND bar = ControlNamed(page, "Bar");
  ASSERT_NE(bar, nullptr);
  struct Row {
    const char* what;
    const char* mode;
    const char* position;
    const char* max;
    bool marquee;
    int shownMax, shownPosition;
  };
  const Row rows[] = {
      {"numbers", "", "30", "60", false, 60, 30},
      {"a position that is no number shows the bar full", "", "lots", "60", false, 60, 60},
      {"64-bit numbers scaled", "", "3000000000", "6000000000", false, 5859375, 2929687},
      {"marquee", "MARQUEE", "30", "60", true, -1, -1},
  };
  for (const Row& row : rows) {
    DefineVariable(engine, "PROGRESSMODE", row.mode, "test");
    DefineVariable(engine, "QARN_thProgressText", std::string("Copying ") + row.what, "test");
    DefineVariable(engine, "QARN_thProgress", row.position, "test");
    DefineVariable(engine, "QARN_thMax", row.max, "test");
    DefineVariable(engine, "QARN_thMin", "0", "test");
    runtime.Refresh("$QARN$", true, 0, 0, 0);
    char caption[256] = {};
    GetWindowTextA(page, caption, sizeof caption);
    EXPECT_STREQ(caption, "Copying - Pakworth Wizard") << row.what;
    EXPECT_EQ((GetWindowLongPtrA(bar, GWL_STYLE) & PBS_MARQUEE) != 0, row.marquee) << row.what;
    if (!row.marquee) {
      EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), row.shownMax) << row.what;
      EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), row.shownPosition) << row.what;
    }
  }
  // A bound edit (Tag 100) follows its variable as another control writes it.
  EXPECT_EQ(Drive("retype:Dest:D:\\Other text:Shown:D:\\Other"), 0u);
  EXPECT_EQ(GetVariable(engine, "TARGETDIR"), "D:\\Other");
  runtime.HideDialog("1");
}

TEST_F(PageStatesTest, HidingTheProductCaptionRemovesTheSuffix) {
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  struct Row {
    const char* what;
    bool hidden;
    const char* caption;
  };
  const Row rows[] = {
      {"shown", false, "Copying - Pakworth Wizard"},
      {"hidden", true, "Copying"},
      {"shown again, once", false, "Copying - Pakworth Wizard"},
  };
  for (const Row& row : rows) {
    engine.messages.SetCaption("TvDraft", row.hidden);
    HWND page = Show(runtime, "1", "page.dfm");
    char caption[256] = {};
    GetWindowTextA(page, caption, sizeof caption);
    EXPECT_STREQ(caption, row.caption) << row.what;
    runtime.HideDialog("1");
  }
}

}  // namespace
}  // namespace pkw::forms
