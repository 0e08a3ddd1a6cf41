// The stock wizard pages (setup/pages) under Wine: every page loads with its rule file, whose
// lines are all rules, and fills; the licence page keeps Next disabled until its text has
// been scrolled to the end and "I accept" is ticked, driven from a second process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "dialog_runtime_win.h"
#include "install/components.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

const char* const kPages[] = {"Welcome",  "Licence", "Destination", "Features",   "Ready",
                              "Progress", "Finish",  "Maintenance", "Interrupted"};

std::string PagesFolder() {
  std::string folder = PKW_STOCK_PAGES;
  for (char& c : folder)
    if (c == '/') c = '\\';
  return "Z:" + folder + "\\";
}

TEST(StockPages, EveryPageLoadsFillsAndHasOnlyRules) {
  ResetEngineState(Engine());
  DefineVariable(Engine(), "TITLE", "TvDraft", "test");
  DefineVariable(Engine(), "TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "test");
  DefineComponent(Engine().components, "Program", "The draft printer", true);
  std::vector<std::string> log;
  DialogRuntime runtime(Engine(), pkw::test::SystemFiles(),
                        {PagesFolder(), [] { return false; }, {}, [&log](std::string_view l) { log.emplace_back(l); }});
  for (const char* page : kPages) {
    runtime.LoadDialog(page, PagesFolder() + page + ".dfm");
    runtime.FillDialogFromVariables(page);
    EXPECT_TRUE(log.empty()) << page << ": " << (log.empty() ? "" : log[0]);
  }
  EXPECT_FALSE(runtime.FindDialog("Destination")->model.Find("Target")->caption.empty());
  EXPECT_TRUE(runtime.FindDialog("Destination")->model.Find("Next")->enabled) << "a target folder is shown";
  EXPECT_EQ(runtime.FindDialog("Finish")->model.Find("RunApp")->checked, true) << "RUNAPP starts ticked";
}

// The product's logo lies on the banner, not under it: at the logo's middle the page shows the
// logo.
TEST(StockPages, TheLogoShowsOnTheBanner) {
  ResetEngineState(Engine());
  DefineVariable(Engine(), "TITLE", "TvDraft", "test");
  DefineVariable(Engine(), "TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "test");
  DialogRuntime runtime(Engine(), pkw::test::SystemFiles(), {PagesFolder(), [] { return false; }, {}});
  for (const char* page : kPages) {
    runtime.LoadDialog(page, PagesFolder() + page + ".dfm");
    runtime.FillDialogFromVariables(page);
    std::string control;
    const auto window = reinterpret_cast<HWND>(runtime.ShowDialogWindow(page, page, false, control));
    ASSERT_NE(window, nullptr) << page;
    HWND logo = test::ControlNamed(window, "Logo");
    ASSERT_NE(logo, nullptr) << page;
    RECT r;
    GetWindowRect(logo, &r);
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(window, &middle);
    EXPECT_EQ(ChildWindowFromPointEx(window, middle, CWP_SKIPINVISIBLE), logo) << page;
    runtime.HideDialog(page);
  }
}

TEST(StockPages, TheLicenceGatesNextUntilReadAndAccepted) {
  ResetEngineState(Engine());
  DefineVariable(Engine(), "TITLE", "TvDraft", "test");
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string support = std::string(temp) + "pkw_stock_pages\\";
  CreateDirectoryA(support.c_str(), nullptr);
  {
    std::ofstream licence(support + "license.txt", std::ios::binary);
    for (int k = 1; k <= 200; ++k) licence << "Clause " << k << " of the licence agreement.\r\n";
  }
  DialogRuntime runtime(Engine(), pkw::test::SystemFiles(), {support, [] { return false; }, {}});
  runtime.LoadDialog("1", PagesFolder() + "Licence.dfm");
  runtime.FillDialogFromVariables("1");
  PROCESS_INFORMATION driver =
      test::StartDriver(PKW_PAGE_DRIVER, "enabled:Next:no enabled:Accept:no scroll:Licence enabled:Accept:yes "
                                         "enabled:Next:no click:Accept enabled:Next:yes click:Accept enabled:Next:no "
                                         "click:Accept click:Next");
  ASSERT_NE(driver.hProcess, nullptr);
  std::string control;
  const auto result = static_cast<int>(runtime.ShowDialogWindow("1", "licence", true, control));
  EXPECT_EQ(test::FinishDriver(driver), 0u) << "a step did not see the state it waited for";
  EXPECT_EQ(result, 6);
  EXPECT_EQ(GetVariable(Engine(), "LICENSEACCEPTED"), "TRUE");
  DeleteFileA((support + "license.txt").c_str());
}

// Ready, Progress and Finish say what the run does: the mode reaches them through their
// hidden mode labels and rule files, so a removal never reads as an install.
TEST(StockPages, ReadyProgressAndFinishWordTheRunsMode) {
  struct Row {
    const char* what;
    const char* remove;
    const char* repair;
    const char* readyTitle;
    const char* readyButton;
    const char* progressTitle;
    const char* finishSubtitle;
    bool launchOffered;
  };
  const Row rows[] = {
      {"install", "FALSE", "FALSE", "Ready to Install", "&Install", "Installing TvDraft", "TvDraft has been installed.",
       true},
      {"repair", "FALSE", "TRUE", "Ready to Repair", "&Repair", "Repairing TvDraft", "TvDraft has been repaired.",
       true},
      {"remove", "TRUE", "FALSE", "Ready to Remove", "&Remove", "Removing TvDraft", "TvDraft has been removed.", false},
      {"remove, no repair variable", "TRUE", nullptr, "Ready to Remove", "&Remove", "Removing TvDraft",
       "TvDraft has been removed.", false},
  };
  for (const Row& row : rows) {
    ResetEngineState(Engine());
    DefineVariable(Engine(), "TITLE", "TvDraft", "test");
    DefineVariable(Engine(), "TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "test");
    DefineVariable(Engine(), "REMOVE", row.remove, "test");
    if (row.repair) DefineVariable(Engine(), "REPAIR", row.repair, "test");
    std::vector<std::string> log;
    DialogRuntime runtime(
        Engine(), pkw::test::SystemFiles(),
        {PagesFolder(), [] { return false; }, {}, [&log](std::string_view l) { log.emplace_back(l); }});
    for (const char* page : {"Ready", "Progress", "Finish"}) {
      runtime.LoadDialog(page, PagesFolder() + page + ".dfm");
      runtime.FillDialogFromVariables(page);
    }
    EXPECT_TRUE(log.empty()) << row.what << ": " << (log.empty() ? "" : log[0]);
    auto& ready = runtime.FindDialog("Ready")->model;
    EXPECT_EQ(ready.Find("Title")->caption, row.readyTitle) << row.what;
    EXPECT_EQ(ready.Find("Next")->caption, row.readyButton) << row.what;
    EXPECT_EQ(runtime.FindDialog("Progress")->model.Find("Title")->caption, row.progressTitle) << row.what;
    auto& finish = runtime.FindDialog("Finish")->model;
    EXPECT_EQ(finish.Find("Subtitle")->caption, row.finishSubtitle) << row.what;
    EXPECT_EQ(finish.Find("RunApp")->visible, row.launchOffered) << row.what;
  }
}

}  // namespace
}  // namespace pkw::forms
