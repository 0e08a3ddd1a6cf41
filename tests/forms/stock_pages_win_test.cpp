// The stock wizard pages (setup/pages) under Wine: every page loads with its rule file, whose
// lines are all rules, and fills; the licence page keeps Next disabled until its text has
// been scrolled to the end and "I accept" is ticked, driven from a second process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "forms/exchange/dialog_rules.h"
#include "forms/windows/dialog_runtime_win.h"
#include "install/components.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

// The nine stock pages, each read from "<name>.dfm" in PagesFolder(). The first two tests loop
// over this array, so a page that is missing here is never loaded or shown by them.
const char* const kPages[] = {"Welcome",  "Licence", "Destination", "Features",   "Ready",
                              "Progress", "Finish",  "Maintenance", "Interrupted"};

// Turns the build-time PKW_STOCK_PAGES path into the Windows form the runtime is given: "Z:" in
// front, backslashes and a trailing separator. For example "/src/setup/pages" becomes
// "Z:\src\setup\pages\". Callers append the page name and ".dfm" directly.
std::string PagesFolder() {
  std::string folder = PKW_STOCK_PAGES;
  // Only forward slashes are converted; a backslash already in the path is kept as it is.
  for (char& c : folder)
    if (c == '/') c = '\\';
  return "Z:" + folder + "\\";
}

using StockPages = pkw::test::EngineTest;

// One runtime loads and fills every page in turn, sharing the engine's variables. The fourth
// option is a log callback that collects each message the rules emit, so an empty log after a page
// means its rule file raised nothing.
TEST_F(StockPages, EveryPageLoadsFillsAndHasOnlyRules) {
  // The fixture's engine is shared between tests, so it is reset first; variables and components
  // left by an earlier test would otherwise change what the rules see.
  ResetEngineState(engine);
  DefineVariable(engine, "TITLE", "TvDraft", "test");
  DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "test");
  // One component is defined so the pages are filled for a setup that has features to choose.
  DefineComponent(engine.components, "Program", "The draft printer", true);
  std::vector<std::string> log;
  // The options are, in order: the support folder, a silent query that answers false, a default
  // screen resolution and the log collector. The test at the end of the file names the first three
  // explicitly.
  DialogRuntime runtime(engine, pkw::test::SystemFiles(),
                        {PagesFolder(), [] { return false; }, {}, [&log](std::string_view l) { log.emplace_back(l); }});
  for (const char* page : kPages) {
    runtime.LoadDialog(page, PagesFolder() + page + ".dfm");
    runtime.FillDialogFromVariables(page);
    // The log is never cleared between pages, so once one page emits a message, every later page
    // also fails this check. The first message is printed so the earliest failing page and its
    // text can be identified.
    EXPECT_TRUE(log.empty()) << page << ": " << (log.empty() ? "" : log[0]);
  }
  // These checks read the dialog models directly, with no window shown. The Target caption comes
  // from TARGETDIR, which is defined above.
  EXPECT_FALSE(runtime.FindDialog("Destination")->model.Find("Target")->caption.empty());
  EXPECT_TRUE(runtime.FindDialog("Destination")->model.Find("Next")->enabled) << "a target folder is shown";
  // RUNAPPFILE is not defined in this test; only the checkbox's ticked state is checked here, not
  // whether it is shown.
  EXPECT_EQ(runtime.FindDialog("Finish")->model.Find("RunApp")->checked, true) << "RUNAPP starts ticked";
}

// The product's logo lies on the banner, not under it: at the logo's middle the page shows the
// logo.
TEST_F(StockPages, TheLogoShowsOnTheBanner) {
  // This runtime gets no log callback (only three options), so messages from the rules are not
  // checked in this test.
  ResetEngineState(engine);
  DefineVariable(engine, "TITLE", "TvDraft", "test");
  DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "test");
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {PagesFolder(), [] { return false; }, {}});
  for (const char* page : kPages) {
    runtime.LoadDialog(page, PagesFolder() + page + ".dfm");
    runtime.FillDialogFromVariables(page);
    std::string control;
    // With false the call returns the page's window handle (as an integer, cast back here) and
    // leaves the window shown so it can be probed. The licence test instead passes true and gets
    // back the page's result. The control string is an output that is not used here.
    const auto window = reinterpret_cast<HWND>(runtime.ShowDialogWindow(page, page, false, control));
    ASSERT_NE(window, nullptr) << page;
    HWND logo = test::ControlNamed(window, "Logo");
    ASSERT_NE(logo, nullptr) << page;
    RECT r;
    GetWindowRect(logo, &r);
    // The logo's middle is computed in screen coordinates and then converted to the page's client
    // coordinates, which ChildWindowFromPointEx expects. That call returns the first visible child
    // at the point in z-order, so it yields the banner rather than the logo if the banner is
    // stacked above it.
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(window, &middle);
    EXPECT_EQ(ChildWindowFromPointEx(window, middle, CWP_SKIPINVISIBLE), logo) << page;
    // Each page is hidden before the next one is shown, so only one page window is probed at a
    // time.
    runtime.HideDialog(page);
  }
}

// The licence text is written into a scratch folder, and that folder is given to the runtime as
// its support folder; the page reads "license.txt" from there. Two hundred clauses make the text
// long enough that the driver has something to scroll.
TEST_F(StockPages, TheLicenceGatesNextUntilReadAndAccepted) {
  ResetEngineState(engine);
  DefineVariable(engine, "TITLE", "TvDraft", "test");
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string support = std::string(temp) + "pkw_stock_pages\\";
  CreateDirectoryA(support.c_str(), nullptr);
  {
    // Binary mode keeps the "\r\n" endings exactly as written. The enclosing braces close the
    // stream, which flushes the file, before the runtime is created and the page reads it.
    std::ofstream licence(support + "license.txt", std::ios::binary);
    for (int k = 1; k <= 200; ++k) licence << "Clause " << k << " of the licence agreement.\r\n";
  }
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {support, [] { return false; }, {}});
  // The page is registered under the name "1", not "Licence"; every later call must use that name.
  runtime.LoadDialog("1", PagesFolder() + "Licence.dfm");
  runtime.FillDialogFromVariables("1");
  // The driver must be started before the page is shown, because the modal call below blocks until
  // the page closes. Its steps run in order. It first expects Next and Accept disabled and the
  // scroll hint shown, then scrolls the licence. It then expects Accept enabled and the hint gone,
  // with Next still disabled. Each click on Accept toggles Next, and after the third click it
  // presses Next, which closes the page.
  PROCESS_INFORMATION driver =
      test::StartDriver(PKW_PAGE_DRIVER, "enabled:Next:no enabled:Accept:no visible:ScrollHint:yes scroll:Licence "
                                         "enabled:Accept:yes visible:ScrollHint:no "
                                         "enabled:Next:no click:Accept enabled:Next:yes click:Accept enabled:Next:no "
                                         "click:Accept click:Next");
  ASSERT_NE(driver.hProcess, nullptr);
  std::string control;
  // True makes the call modal, so it returns the page's result only after the driver's final click
  // on Next. The driver is waited for after that, for up to a minute.
  const auto result = static_cast<int>(runtime.ShowDialogWindow("1", "licence", true, control));
  EXPECT_EQ(test::FinishDriver(driver), 0u) << "a step did not see the state it waited for";
  EXPECT_EQ(result, 6);
  // Accept was clicked an odd number of times (three), so it ends ticked and the rules record the
  // acceptance.
  EXPECT_EQ(GetVariable(engine, "LICENSEACCEPTED"), "TRUE");
  DeleteFileA((support + "license.txt").c_str());
}

// Ready, Progress and Finish say what the run does: the mode reaches them through their
// hidden mode labels and rule files, so a removal never reads as an install.
TEST_F(StockPages, ReadyProgressAndFinishWordTheRunsMode) {
  // remove and repair hold the values given to REMOVE and REPAIR. A null repair leaves REPAIR
  // undefined, which the last row uses to check removal wording without that variable.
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
  // Each row resets the engine and builds a fresh runtime, so the wording from one mode cannot
  // carry over into the next.
  for (const Row& row : rows) {
    ResetEngineState(engine);
    DefineVariable(engine, "TITLE", "TvDraft", "test");
    DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "test");
    DefineVariable(engine, "REMOVE", row.remove, "test");
    // RUNAPPFILE is defined in every row, so a hidden RunApp in the removal rows comes from the
    // mode, not from a missing program.
    DefineVariable(engine, "RUNAPPFILE", "C:\\Program Files\\Tarvell\\TvDraft\\TvDraft.exe", "test");
    if (row.repair) DefineVariable(engine, "REPAIR", row.repair, "test");
    std::vector<std::string> log;
    DialogRuntime runtime(
        engine, pkw::test::SystemFiles(),
        {PagesFolder(), [] { return false; }, {}, [&log](std::string_view l) { log.emplace_back(l); }});
    // All three pages are filled before the log is checked, so the printed message may come from
    // any of them.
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

// The stock pages word every road: Modify only when the setup has features to choose (Repair
// chosen in its place), Launch only when the script names what it launches, a cancelled
// maintenance run left as it was, and "< Back" beside "Next >".
TEST_F(StockPages, PagesWordEveryRoad) {
  // Every expected value is compared as text through GetComponentProperty, so booleans are written
  // as "True" and "False".
  struct Row {
    const char* what;
    const char* page;
    bool features;
    const char* maintenance;  // MAINTENANCE
    const char* runAppFile;   // RUNAPPFILE; nullptr: not defined
    const char* control;
    const char* property;
    const char* shows;
  };
  // These are the two bodies the Interrupted page is expected to show: the first after a cancelled
  // maintenance run, the second after a cancelled first install.
  const char* const left = "Your installation of TvDraft has been left as it was. To change it at a later time, run "
                           "the Setup Wizard again.";
  const char* const notModified = "Your system has not been modified. To install this program at a later time, run "
                                  "the Setup Wizard again.";
  // Each row checks a single property. Rows that share a setup repeat it; for example, the first
  // five all fill Maintenance without features.
  const Row rows[] = {
      {"no features: no Modify", "Maintenance", false, "TRUE", nullptr, "Modify", "Visible", "False"},
      {"no features: nor its text", "Maintenance", false, "TRUE", nullptr, "ModifyText", "Visible", "False"},
      {"no features: Repair chosen", "Maintenance", false, "TRUE", nullptr, "Repair", "Checked", "True"},
      {"no features: Modify not chosen", "Maintenance", false, "TRUE", nullptr, "Modify", "Checked", "False"},
      {"no features: the title", "Maintenance", false, "TRUE", nullptr, "Title", "Caption",
       "Repair or remove installation"},
      {"features: Modify offered", "Maintenance", true, "TRUE", nullptr, "Modify", "Visible", "True"},
      {"features: Modify chosen", "Maintenance", true, "TRUE", nullptr, "Modify", "Checked", "True"},
      {"features: the title", "Maintenance", true, "TRUE", nullptr, "Title", "Caption",
       "Change, repair, or remove installation"},
      {"a program to launch: Launch offered", "Finish", false, "FALSE", "C:\\TvDraft\\TvDraft.exe", "RunApp", "Visible",
       "True"},
      {"a program to launch: its wording", "Finish", false, "FALSE", "C:\\TvDraft\\TvDraft.exe", "RunApp", "Caption",
       "&Launch TvDraft"},
      {"nothing to launch", "Finish", false, "FALSE", nullptr, "RunApp", "Visible", "False"},
      {"an empty program: nothing to launch", "Finish", false, "FALSE", "", "RunApp", "Visible", "False"},
      {"cancelled maintenance", "Interrupted", false, "TRUE", nullptr, "Body", "Caption", left},
      {"cancelled first install", "Interrupted", false, "FALSE", nullptr, "Body", "Caption", notModified},
      {"back beside next", "Welcome", false, "FALSE", nullptr, "Back", "Caption", "< &Back"},
      {"back beside next", "Licence", false, "FALSE", nullptr, "Back", "Caption", "< &Back"},
  };
  for (const Row& row : rows) {
    ResetEngineState(engine);
    // MODIFY starts as TRUE in every row, so the no-features rows show the rules moving the choice
    // away from Modify. Only MAINTENANCE varies from row to row.
    for (const auto& [name, value] : {std::pair{"TITLE", "TvDraft"},
                                      {"MODIFY", "TRUE"},
                                      {"REPAIR", "FALSE"},
                                      {"REMOVE", "FALSE"},
                                      {"MAINTENANCE", row.maintenance}})
      DefineVariable(engine, name, value, "test");
    // A null runAppFile leaves RUNAPPFILE undefined. The empty-string row defines it as "", and
    // still expects no Launch option, so defining the variable is not enough by itself.
    if (row.runAppFile) DefineVariable(engine, "RUNAPPFILE", row.runAppFile, "test");
    if (row.features) DefineComponent(engine.components, "Program", "The draft printer", true);
    std::vector<std::string> log;
    DialogRuntime runtime(
        engine, pkw::test::SystemFiles(),
        {PagesFolder(), [] { return false; }, {}, [&log](std::string_view l) { log.emplace_back(l); }});
    runtime.LoadDialog(row.page, PagesFolder() + row.page + ".dfm");
    runtime.FillDialogFromVariables(row.page);
    EXPECT_TRUE(log.empty()) << row.what << ": " << (log.empty() ? "" : log[0]);
    // The property is read from the dialog model after filling; no window is shown in this test.
    EXPECT_EQ(GetComponentProperty(*runtime.FindDialog(row.page), row.control, row.property), row.shows) << row.what;
    // For this one row, the variables are also checked. The two values are concatenated so that a
    // single comparison covers MODIFY becoming FALSE and REPAIR becoming TRUE.
    if (std::string_view(row.what) == "no features: Repair chosen") {
      EXPECT_EQ(GetVariable(engine, "MODIFY") + GetVariable(engine, "REPAIR"), "FALSETRUE") << row.what;
    }
  }
}

// Without features the Maintenance page leaves no empty band where Modify would stand: Repair
// takes Modify's place and Remove Repair's, at every screen's dots per inch, and they stay
// there when the rules run again (a choice, a second fill). With features they stay as designed.
TEST_F(StockPages, MaintenanceWithoutModifyLeavesNoGap) {
  struct Row {
    const char* what;
    bool features;
    int dpi;
  };
  const Row rows[] = {{"no features", false, 96},
                      {"no features, larger screen", false, 120},
                      {"features", true, 96},
                      {"features, larger screen", true, 144}};
  for (const Row& row : rows) {
    ResetEngineState(engine);
    for (const auto& [name, value] :
         {std::pair{"TITLE", "TvDraft"}, {"MODIFY", "TRUE"}, {"REPAIR", "FALSE"}, {"REMOVE", "FALSE"}})
      DefineVariable(engine, name, value, "test");
    if (row.features) DefineComponent(engine.components, "Program", "The draft printer", true);
    // Unlike the earlier tests, the options are named here so that screenDpi can be set; the log
    // is left out.
    DialogRuntime runtime(engine, pkw::test::SystemFiles(),
                          {.supportDir = PagesFolder(), .silent = [] { return false; }, .screenDpi = row.dpi});
    runtime.LoadDialog("Maintenance", PagesFolder() + "Maintenance.dfm");
    runtime.FillDialogFromVariables("Maintenance");
    std::string control;
    const auto window = reinterpret_cast<HWND>(runtime.ShowDialogWindow("Maintenance", "Maintenance", false, control));
    ASSERT_NE(window, nullptr) << row.what;
    // GetWindowRect gives screen coordinates. MapWindowPoints with a null source window maps them
    // into the page's client area, treating the RECT as its two corner POINTs. Only the top edge
    // is returned.
    const auto top = [&](const char* name) {
      RECT r;
      GetWindowRect(test::ControlNamed(window, name), &r);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      return r.top;
    };
    // Converts a coordinate designed at 96 dots per inch to the row's resolution. For example, 140
    // at 120 dpi is MulDiv(140, 120, 96) = 175, and at 144 dpi it is 210.
    const auto designed = [&](int y) { return MulDiv(y, row.dpi, 96); };
    // Pass 0 checks the first layout and then clicks Remove. Pass 1 checks the layout after that
    // click and fills the page again. Pass 2 checks the layout after the refill (and refills once
    // more, unchecked).
    for (int pass = 0; pass < 3; ++pass) {
      const std::string what = std::string(row.what) + ", pass " + std::to_string(pass);
      if (row.features) {
        EXPECT_EQ(top("Repair"), designed(140)) << what;
        EXPECT_EQ(top("RepairText"), designed(162)) << what;
        EXPECT_EQ(top("Remove"), designed(204)) << what;
        EXPECT_EQ(top("RemoveText"), designed(226)) << what;
      } else {
        // Without features, every option moves up by one row. Repair takes Modify's designed top
        // of 76, and Remove takes Repair's 140; the options are designed 64 units apart (140 − 76,
        // 204 − 140).
        EXPECT_EQ(top("Repair"), designed(76)) << what << ": where Modify would stand";
        EXPECT_EQ(top("RepairText"), designed(98)) << what;
        EXPECT_EQ(top("Remove"), designed(140)) << what << ": where Repair was";
        EXPECT_EQ(top("RemoveText"), designed(162)) << what;
      }
      if (pass == 0) {
        // SendMessageA returns only after the button has handled the click, so the variable set by
        // the rules can be checked immediately afterwards.
        SendMessageA(test::ControlNamed(window, "Remove"), BM_CLICK, 0, 0);
        EXPECT_EQ(GetVariable(engine, "REMOVE"), "TRUE") << what;
      } else {
        runtime.FillDialogFromVariables("Maintenance");
      }
    }
    runtime.HideDialog("Maintenance");
  }
}

// The rows of the control's own drawing that hold dark ink (its text).
int InkRows(HWND control) {
  // The memory bitmap is given the control's client size, so each of its rows maps to one row of
  // the control.
  RECT r;
  GetClientRect(control, &r);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
  // The screen DC is needed only to create a compatible DC and bitmap, so it is released straight
  // away.
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // WM_PRINTCLIENT asks the control to paint its background and content into the memory DC. This
  // way the count reflects the control's own drawing, not whatever covers it on screen.
  SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  int rows = 0;
  for (int y = 0; y < r.bottom; ++y) {
    bool ink = false;
    for (int x = 0; x < r.right && !ink; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      // A pixel counts as ink when R + G + B is below 240: black (0) counts, but grey (80, 80,
      // 80), which sums to 240, does not. The inner loop stops at the first ink pixel in a row, so
      // each row is counted at most once.
      ink = GetRValue(c) + GetGValue(c) + GetBValue(c) < 240;
    }
    rows += ink;
  }
  // The original bitmap is selected back into the DC first, because a bitmap that is still
  // selected into a DC cannot be deleted.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return rows;
}

// Reads lfHeight from the font the control reports through WM_GETFONT. Under LOGFONT's convention,
// a negative height is a character height. The zero-initialised struct yields 0 if no font can be
// read.
LONG FontHeight(HWND control) {
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

// A page designed at 96 dots per inch shown at more grows as a whole: its size, its controls'
// places and sizes, and its fonts, the bold-only title (the page's font, bold) growing as its
// subtitle (the system's font) does.
TEST_F(StockPages, APageScalesWithTheScreenTitleIncluded) {
  ResetEngineState(engine);
  DefineVariable(engine, "TITLE", "TvDraft", "test");
  // These values are kept across iterations. The loop runs at 96 first, so the baselines are
  // recorded before 120 and 144 are compared against them.
  LONG systemHeight = 0;              // the subtitle's (the system's font) at 96
  int titleInk = 0, subtitleInk = 0;  // the rows their texts take at 96
  for (const int dpi : {96, 120, 144}) {
    const std::string what = std::to_string(dpi) + " dots per inch";
    DialogRuntime runtime(engine, pkw::test::SystemFiles(),
                          {.supportDir = PagesFolder(), .silent = [] { return false; }, .screenDpi = dpi});
    runtime.LoadDialog("Welcome", PagesFolder() + "Welcome.dfm");
    runtime.FillDialogFromVariables("Welcome");
    std::string control;
    const auto window = reinterpret_cast<HWND>(runtime.ShowDialogWindow("Welcome", "Welcome", false, control));
    ASSERT_NE(window, nullptr) << what;
    RECT client, next;
    GetClientRect(window, &client);
    // The client area is designed at 497 × 360. At 120 dpi it becomes 621 × 450, since MulDiv(497,
    // 120, 96) rounds 621.25 to 621.
    EXPECT_EQ(client.right, MulDiv(497, dpi, 96)) << what;
    EXPECT_EQ(client.bottom, MulDiv(360, dpi, 96)) << what;
    GetWindowRect(test::ControlNamed(window, "Next"), &next);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&next), 2);
    // Next is designed at left 305 with width 80; at 120 dpi these become 381 and 100.
    EXPECT_EQ(next.left, MulDiv(305, dpi, 96)) << what;
    EXPECT_EQ(next.right - next.left, MulDiv(80, dpi, 96)) << what;
    HWND title = test::ControlNamed(window, "Title"), subtitle = test::ControlNamed(window, "Subtitle");
    // The title's height is fixed at 11 units, scaled and negative: −11 at 96 dpi and −14 at 120
    // dpi (13.75 rounded).
    EXPECT_EQ(FontHeight(title), -MulDiv(11, dpi, 96)) << what;
    // At 96 dpi the subtitle's height is recorded first, so the check on the next line compares it
    // with itself there. The later resolutions then compare against this value.
    if (dpi == 96) systemHeight = FontHeight(subtitle);
    EXPECT_EQ(FontHeight(subtitle), MulDiv(systemHeight, dpi, 96)) << what;
    if (dpi == 96) {
      titleInk = InkRows(title);
      subtitleInk = InkRows(subtitle);
    } else {
      // The title must take strictly more ink rows than it did at 96 dpi; a larger font with
      // unchanged drawing would fail this check.
      EXPECT_GT(InkRows(title), titleInk) << what << ": the title's text grows";
      EXPECT_GT(InkRows(subtitle), subtitleInk) << what << ": as the subtitle's does";
    }
    runtime.HideDialog("Welcome");
  }
}

}  // namespace
}  // namespace pkw::forms
