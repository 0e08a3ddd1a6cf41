// The dialog runtime under Wine with real windows, driven from a second process (the page
// driver): navigation results, the cancel question, values written the moment a control
// changes, the refused close, and silent mode without a window.
#include "forms/windows/dialog_runtime_win.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <richedit.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "install/components.h"
#include "forms/windows/page_window_win.h"
#include "forms/windows/tree_items_win.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

using test::PumpUntil;
using test::TempFolder;

// A page with four buttons told apart by Tag (Next 1, Back 2, Cancel 3, Custom 5), and input
// controls whose Hints name the variables they write. Typical and Full are one radio group with
// Typical checked.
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

// Writes the page and an empty rule file into a fresh temporary folder before each test. Each
// DialogRuntime is built inside the test.
class RuntimeTest : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    ResetEngineState(engine);
    folder = TempFolder("pkw_forms_test");
    // The folder value ends with a separator, since the file name is appended directly.
    file = folder + "page.dfm";
    std::ofstream(file, std::ios::binary) << kPage;
    // Each page in these tests gets a ".pkwf" rule file beside it, even when it holds no rules.
    std::ofstream(file + ".pkwf", std::ios::binary) << "";
  }

  // Starts the driver with the steps; returns its process handle.
  static PROCESS_INFORMATION Drive(const std::string& steps) { return test::StartDriver(PKW_PAGE_DRIVER, steps); }
  // Waits for the driver and returns its exit code, which is 0 only when every step saw the state
  // it waited for.
  static DWORD Finish(PROCESS_INFORMATION pi) { return test::FinishDriver(pi); }

  std::string folder, file;
};

// Each row loads and fills page "3", starts the driver and shows the page modally. The driver acts
// on the window from outside while ShowDialogWindow runs the window's loop. Next, Back and Custom
// give 6, 7 and 8, and Custom also names itself in control. Cancel gives 2 only after the question
// is answered yes.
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
    // The second option returns false for every query, so the page is really shown. The
    // silent-mode test returns true there instead.
    DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
    runtime.LoadDialog("3", file);
    runtime.FillDialogFromVariables("3");
    PROCESS_INFORMATION driver = Drive(row.steps);
    std::string control;
    const auto result = static_cast<int>(runtime.ShowDialogWindow("3", "page", true, control));
    EXPECT_EQ(Finish(driver), 0u) << row.what;
    EXPECT_EQ(result, row.result) << row.what;
    EXPECT_EQ(control, row.control) << row.what;
    // Only the answered cancel marks the runtime as cancelled.
    EXPECT_EQ(runtime.CancelRequested(), row.result == 2) << row.what;
    // The window is still visible after the modal show has returned.
    EXPECT_TRUE(IsWindowVisible(runtime.FindWindow("3")->hwnd())) << row.what << ": a modal page stays on screen";
  }
}

// Each variable must hold its new value as soon as the driver's action lands, not only when the
// page closes.
TEST_F(RuntimeTest, ControlsWriteTheirVariablesTheMomentTheyChange) {
  DefineVariable(engine, "USERNAME", "", "test");
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  runtime.LoadDialog("3", file);
  runtime.FillDialogFromVariables("3");
  // Steps run in order: tick Docs, pick Full, type "Ann" into Name, then click Next to end the
  // modal show.
  PROCESS_INFORMATION driver = Drive("click:Docs click:Full type:Name:Ann click:Next");
  std::string control;
  const auto result = static_cast<int>(runtime.ShowDialogWindow("3", "page", true, control));
  EXPECT_EQ(Finish(driver), 0u);
  EXPECT_EQ(result, 6);
  EXPECT_EQ(GetVariable(engine, "WANTDOCS"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "FULL"), "TRUE");
  // Picking Full unchecked Typical, and the Typical button wrote its variable too.
  EXPECT_EQ(GetVariable(engine, "TYPICAL"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "USERNAME"), "Ann");
}

// The rules enable Next only while Docs is ticked and mirror Name into Greeting. The driver's
// "enabled:" and "text:" steps wait for the window to show each rule's effect before going on.
TEST_F(RuntimeTest, RulesFollowClicksAndTypingFromAnotherProcess) {
  std::ofstream(file + ".pkwf", std::ios::binary)
      << "0001Docs.Checked = False)  THEN  Next.Enabled := False;\r\n"
         "0002Docs.Checked = True)  THEN  Next.Enabled := True;\r\n"
         "\r\n"
         "0004Name.Text <> Greeting.Caption)  THEN  Greeting.Caption := Name.Text;\r\n"
         "0005this line is no rule\r\n";
  std::vector<std::string> log;
  // The fourth option receives each logged rule fault.
  DialogRuntime runtime(engine, pkw::test::SystemFiles(),
                        {folder, [] { return false; }, {}, [&log](std::string_view l) { log.emplace_back(l); }});
  runtime.LoadDialog("3", file);
  runtime.FillDialogFromVariables("3");
  // Next starts disabled because rule 1 fires at fill. Each click on Docs flips it, and typing
  // into Name copies the text into Greeting.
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

// With the second option answering true, ShowDialogWindow returns 6 at once, whether modal or not,
// and shows no window.
TEST_F(RuntimeTest, SilentModeAnswersNextWithoutAWindow) {
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return true; }, {}});
  runtime.LoadDialog("3", file);
  runtime.FillDialogFromVariables("3");
  std::string control;
  EXPECT_EQ(runtime.ShowDialogWindow("3", "page", true, control), 6u);
  EXPECT_EQ(runtime.ShowDialogWindow("3", "page", false, control), 6u);
  EXPECT_FALSE(IsWindowVisible(runtime.FindWindow("3")->hwnd()));
  // No visible top-level window of the class "TPoolTemplate" may be left on screen either.
  EXPECT_EQ(FindWindowA("TPoolTemplate", nullptr) != nullptr && IsWindowVisible(FindWindowA("TPoolTemplate", nullptr)),
            false);
}

// Page "2" is loaded but never shown. Hiding by its key still hides page "1", the one on screen,
// and clears the active window handle.
TEST_F(RuntimeTest, HidingByTheKeyOfAPageNeverShownHidesTheCurrentOne) {
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  runtime.LoadDialog("1", file);
  runtime.LoadDialog("2", file);  // never filled or shown
  runtime.FillDialogFromVariables("1");
  std::string control;
  // A non-modal show returns the page's window handle in the result.
  const auto shown = reinterpret_cast<HWND>(runtime.ShowDialogWindow("1", "page", false, control));
  ASSERT_TRUE(IsWindowVisible(shown));
  runtime.HideDialog("2");
  EXPECT_FALSE(IsWindowVisible(shown)) << "the current page goes first";
  EXPECT_EQ(runtime.ActiveWindowHandle(), 0u);
}

// Both an unknown component class and a missing form file make LoadDialog throw. The unknown class
// is named in the message.
TEST_F(RuntimeTest, MalformedAndMissingFilesFailTheLoad) {
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  std::ofstream(folder + "bad.dfm", std::ios::binary) << "object F: TForm\n object X: TWebBrowser\n end\nend\n";
  std::ofstream(folder + "bad.dfm.pkwf", std::ios::binary) << "";
  try {
    runtime.LoadDialog("1", folder + "bad.dfm");
    ADD_FAILURE() << "an unknown class was loaded";
  } catch (const winlib::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("unknown class \"TWebBrowser\""), std::string::npos) << e.what();
  }
  EXPECT_THROW(runtime.LoadDialog("2", folder + "none.dfm"), winlib::RuntimeError);
}

// A page holding only a viewer. Its Caption "Welcome" is what the caption check of the link row
// expects.
constexpr char kHtmlPage[] = R"(object Page: TForm
  Caption = 'Welcome'
  ClientWidth = 400
  ClientHeight = 240
  object Viewer: THTMLViewer
    Left = 8
    Top = 8
    Width = 384
    Height = 200
    Tag = 1
  end
end
)";

using test::ControlNamed;

// Reads at most 511 characters of a window's text.
std::string Text(HWND w) {
  char text[512] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Each row writes its own index.htm, with a meta refresh to third.htm after row.delay seconds and
// a link to second.htm. A delay of 1 lets the refresh arrive, while 3600 leaves only the click to
// change the page.
TEST_F(RuntimeTest, HtmlViewerFollowsALinkAndAMetaRefresh) {
  const std::string page = folder + "html.dfm";
  std::ofstream(page, std::ios::binary) << kHtmlPage;
  std::ofstream(page + ".pkwf", std::ios::binary) << "";
  std::ofstream(folder + "second.htm", std::ios::binary) << "<title>Second</title>This is the second page.";
  std::ofstream(folder + "third.htm", std::ios::binary) << "<title>Third</title>Refreshed to the <b>third</b> page.";
  struct Row {
    const char* what;
    int delay;
    bool click;
    const char* shows;
    const char* caption;
  };
  const Row rows[] = {
      {"the refresh loads its page and its title", 1, false, "Refreshed to the third page.", "Third"},
      {"a click on a link loads the linked page", 3600, true, "This is the second page.", "Welcome - Pakworth Wizard"},
  };
  for (const Row& row : rows) {
    std::ofstream(folder + "index.htm", std::ios::binary)
        << "<html><head><title>Start</title><meta http-equiv=\"refresh\" content=\"" << row.delay
        << "; url=third.htm\"></head><body><p>Read <a href=\"second.htm\">the second page</a>.</p></body></html>";
    DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
    runtime.LoadDialog("4", page);
    runtime.FillDialogFromVariables("4");
    std::string control;
    runtime.ShowDialogWindow("4", "page", false, control);
    HWND window = runtime.FindWindow("4")->hwnd();
    HWND viewer = ControlNamed(window, "Viewer");
    ASSERT_NE(viewer, nullptr) << row.what;
    // The viewer shows the body's text without its markup or title.
    EXPECT_EQ(Text(viewer), "Read the second page.") << row.what;
    if (row.click) {
      // A click as the mouse makes it, on the link's text ("Read " is 5 characters).
      POINTL at{};
      // With a POINTL pointer in wParam, EM_POSFROMCHAR gives the client position of character 8,
      // which lies inside the link text that starts at character 5.
      SendMessageA(viewer, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 8);
      // The small offset lands the click inside the character cell rather than on its edge.
      const LPARAM where = MAKELPARAM(at.x + 2, at.y + 4);
      PostMessageA(viewer, WM_LBUTTONDOWN, MK_LBUTTON, where);
      PostMessageA(viewer, WM_LBUTTONUP, 0, where);
    }
    // Messages are pumped until the viewer shows the expected text. PumpUntil returns false if
    // that never happens.
    EXPECT_TRUE(PumpUntil([&] { return Text(viewer) == row.shows; })) << row.what << ": " << Text(viewer);
    EXPECT_EQ(Text(window), row.caption) << row.what;
    // The page is hidden so that the next row's runtime starts without it.
    runtime.HideDialog("4");
  }
}

// Reads a whole file as bytes, giving "" when the file cannot be opened.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A link to a program of the support folder starts it in quotes, so a blank in the folder's
// path cannot have the system start a shorter path's program first: "<temp>\pkwlink<n>.exe"
// stands where the unquoted "<temp>\pkwlink<n> docs\tool.exe /x" would be taken for it.
TEST_F(RuntimeTest, HtmlViewerStartsALinkedProgramInQuotes) {
  // The process id keeps the names of concurrent runs apart.
  const std::string name = "pkwlink" + std::to_string(GetCurrentProcessId());
  const std::string support = test::TempFolder(name + " docs");
  // Cuts " docs\" off the support folder and appends ".exe", giving the decoy at the path an
  // unquoted command line would try first.
  const std::string decoy = support.substr(0, support.size() - std::string(" docs\\").size()) + ".exe";
  char own[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, own, MAX_PATH);
  // The child program sits beside the test executable. When run, it leaves "<its path>.ran"
  // holding its command line, as the checks below read it.
  const std::string child = std::string(own, std::strrchr(own, '\\') + 1) + PKW_LINK_CHILD;
  const std::string program = support + "tool.exe";
  const auto cleanUp = [&] {
    for (const std::string& file : {program, program + ".ran", decoy, decoy + ".ran", support + "index.htm",
                                    support + "html.dfm", support + "html.dfm.pkwf"})
      DeleteFileA(file.c_str());
    RemoveDirectoryA(support.c_str());
  };
  cleanUp();  // what an earlier run left
  CreateDirectoryA(support.c_str(), nullptr);
  // The program and the decoy are copies of the same child, so only the ".ran" file written shows
  // which one the system started.
  ASSERT_TRUE(CopyFileA(child.c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(child.c_str(), decoy.c_str(), FALSE));
  std::ofstream(support + "html.dfm", std::ios::binary) << kHtmlPage;
  std::ofstream(support + "html.dfm.pkwf", std::ios::binary) << "";
  std::ofstream(support + "index.htm", std::ios::binary)
      << "<html><body><p>Run <a href=\"tool.exe /x\">the tool</a>.</p></body></html>";

  {
    DialogRuntime runtime(engine, pkw::test::SystemFiles(), {support, [] { return false; }, {}});
    runtime.LoadDialog("4", support + "html.dfm");
    runtime.FillDialogFromVariables("4");
    std::string control;
    runtime.ShowDialogWindow("4", "page", false, control);
    HWND viewer = ControlNamed(runtime.FindWindow("4")->hwnd(), "Viewer");
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(Text(viewer), "Run the tool.");
    // A click as the mouse makes it, on the link's text ("Run " is 4 characters).
    POINTL at{};
    // Character 6 lies inside "the tool", which starts at character 4.
    SendMessageA(viewer, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 6);
    const LPARAM where = MAKELPARAM(at.x + 2, at.y + 4);
    PostMessageA(viewer, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(viewer, WM_LBUTTONUP, 0, where);
    // One link starts one program: the first mark decides.
    const auto started = [](const std::string& path) {
      return GetFileAttributesA((path + ".ran").c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    // Waits until either copy has run. The checks after it then require that it was the program in
    // the folder.
    EXPECT_TRUE(PumpUntil([&] { return started(program) || started(decoy); }));
    EXPECT_TRUE(started(program));
    EXPECT_FALSE(started(decoy)) << FileText(decoy + ".ran");
    // The path is quoted and the link's argument follows it.
    EXPECT_EQ(FileText(program + ".ran"), "\"" + program + "\" /x");
    runtime.HideDialog("4");
  }
  cleanUp();
}

// One tree node as read back from the window, with its children in order.
struct TreeItem {
  std::string text;
  int image, selectedImage;  // the node's picture, as the tree shows it unselected and selected
  UINT state;                // its state picture (0: none)
  std::vector<TreeItem> children;
};

// Reads the node first, then its siblings in order, and recurses into each node's children.
std::vector<TreeItem> Items(HWND tree, HTREEITEM first) {
  std::vector<TreeItem> items;
  for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(tree, item)) {
    char text[128] = {};
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    // The state picture's index is stored in bits 12 to 15 of the item state, so shifting by 12
    // gives the index.
    items.push_back({text, tv.iImage, tv.iSelectedImage, (tv.state & TVIS_STATEIMAGEMASK) >> 12,
                     Items(tree, TreeView_GetChild(tree, item))});
  }
  return items;
}

// The left button pressed and released on a node's icon, as a driver aims a click: posted at
// the point where the tree's hit test reports the icon, the cursor left where it is.
void ClickIcon(HWND tree, HTREEITEM item) {
  RECT text{};
  TreeView_GetItemRect(tree, item, &text, TRUE);
  TVHITTESTINFO hit{};
  hit.pt.y = (text.top + text.bottom) / 2;
  for (hit.pt.x = text.left - 1; hit.pt.x > 0; --hit.pt.x)
    if (TreeView_HitTest(tree, &hit) == item && (hit.flags & TVHT_ONITEMICON)) break;
  // If the scan reaches x 0 without a hit, the node has no icon to click.
  ASSERT_GT(hit.pt.x, 0) << "no icon left of the text";
  const LPARAM where = MAKELPARAM(hit.pt.x, hit.pt.y);
  PostMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageA(tree, WM_LBUTTONUP, 0, where);
}

// The width of the span left of a node's text where the tree's hit test reports the icon.
int IconWidth(HWND tree, HTREEITEM item) {
  RECT text{};
  TreeView_GetItemRect(tree, item, &text, TRUE);
  TVHITTESTINFO hit{};
  hit.pt.y = (text.top + text.bottom) / 2;
  int width = 0;
  for (hit.pt.x = text.left - 1; hit.pt.x >= 0; --hit.pt.x, ++width)
    if (TreeView_HitTest(tree, &hit) != item || !(hit.flags & TVHT_ONITEMICON)) break;
  return width;
}

// Every change of a feature goes through the helper form's popup menu, opened by a click on a
// node's icon (its feature's picture, image and selected image alike) or by the context-menu
// key on the selected node; its actions reach children and ancestors, so a selected feature
// never sits under an unselected one. A bare path part keeps the tree's default image.
TEST_F(RuntimeTest, FeatureTreeShowsTheComponentsAndItsIconOpensThePopupMenu) {
  // Program and its Help sub-feature start selected and Samples does not. "Tools" exists only as a
  // path part of "Tools\Docs".
  ClearComponents(engine.components);
  DefineComponent(engine.components, "Program", "The program", true);
  DefineComponent(engine.components, "Program\\Help", "Help files", true);
  DefineComponent(engine.components, "Samples", "Sample drafts", false);
  DefineComponent(engine.components, "Tools\\Docs", "Tool manuals", true);
  const std::string page = folder + "tree.dfm";
  std::ofstream(page, std::ios::binary) << "object Page: TForm\n  ClientWidth = 300\n  ClientHeight = 200\n"
                                           "  object Features: TTreeView\n    Left = 8\n    Top = 8\n    Width = 280\n"
                                           "    Height = 180\n    Tag = 1\n  end\nend\n";
  std::ofstream(page + ".pkwf", std::ios::binary) << "";
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  runtime.LoadDialog("5", page);
  runtime.FillDialogFromVariables("5");
  std::string control;
  runtime.ShowDialogWindow("5", "page", false, control);
  HWND tree = ControlNamed(runtime.FindWindow("5")->hwnd(), "Features");
  ASSERT_NE(tree, nullptr);
  // Selection is shown by the node's picture, and the tree draws no check boxes of its own.
  EXPECT_EQ(GetWindowLongPtrA(tree, GWL_STYLE) & TVS_CHECKBOXES, 0) << "no check boxes of the tree's own";
  // The normal and the state image lists are both the pool's list.
  EXPECT_EQ(TreeView_GetImageList(tree, TVSIL_NORMAL), runtime.Pool().ImageList());
  EXPECT_EQ(TreeView_GetImageList(tree, TVSIL_STATE), runtime.Pool().ImageList());
  std::vector<TreeItem> items = Items(tree, TreeView_GetRoot(tree));
  ASSERT_EQ(items.size(), 3u);
  ASSERT_EQ(items[0].children.size(), 1u);
  ASSERT_EQ(items[2].children.size(), 1u);
  struct Shown {
    const char* what;
    const TreeItem& item;
    std::vector<int> node;
    const char* text;
    int image;
  };
  // Image 1 marks a selected feature and 0 one that is not. Tools shows 0 as the default, even
  // though Docs under it is selected.
  for (const Shown& row : {Shown{"a selected feature", items[0], {0}, "Program", 1},
                           Shown{"a selected sub-feature", items[0].children[0], {0, 0}, "Help", 1},
                           Shown{"a feature not selected", items[1], {1}, "Samples", 0},
                           Shown{"a bare path part: the tree's default", items[2], {2}, "Tools", 0},
                           Shown{"a feature under a bare path part", items[2].children[0], {2, 0}, "Docs", 1}}) {
    EXPECT_EQ(row.item.text, row.text) << row.what;
    EXPECT_EQ(row.item.image, row.image) << row.what;
    EXPECT_EQ(row.item.selectedImage, row.image) << row.what;
    EXPECT_EQ(row.item.state, 0u) << row.what << ": no state picture";
    // ItemAt finds a node by its index path from the root.
    EXPECT_EQ(IconWidth(tree, ItemAt(tree, row.node)), 16) << row.what << ": the icon, as wide as its picture";
  }

  struct Step {
    const char* what;
    std::vector<int> node;  // the node's path (the tree is built anew after a change)
    bool key;               // the context-menu key on the selected node, not the mouse
    const char* menu;       // the item's access key
    bool program, help, samples;
  };
  // Each step starts a driver that picks the popup item by its access key ("i" or "u"). The flags
  // give the selection expected afterwards. Making Program unavailable takes Help with it, and
  // installing Help brings Program back.
  for (const Step& step : {Step{"Samples installed", {1}, false, "i", true, true, true},
                           Step{"Program unavailable: Help with it", {0}, false, "u", false, false, true},
                           Step{"Help installed: Program with it", {0, 0}, false, "i", true, true, true},
                           Step{"the context-menu key: Samples unavailable", {1}, true, "u", true, true, false}}) {
    PROCESS_INFORMATION driver = Drive(std::string("menu:") + step.menu);
    if (step.key) {
      TreeView_SelectItem(tree, ItemAt(tree, step.node));
      // The context-menu key is posted as a press and a release. The key-up lParam carries a
      // repeat count of 1 with the previous-state and transition bits set.
      PostMessageA(tree, WM_KEYDOWN, VK_APPS, 1);
      PostMessageA(tree, WM_KEYUP, VK_APPS, 0xC0000001);
    } else {
      ClickIcon(tree, ItemAt(tree, step.node));
    }
    // Waits for the popup's action to reach the components before the driver's exit is checked.
    EXPECT_TRUE(PumpUntil([&] {
      return IsComponentSelected(engine.components, "Program\\Help") == step.help &&
             IsComponentSelected(engine.components, "Samples") == step.samples;
    })) << step.what;
    EXPECT_EQ(Finish(driver), 0u) << step.what << ": the popup menu did not open";
    EXPECT_EQ(IsComponentSelected(engine.components, "Program"), step.program) << step.what;
    EXPECT_EQ(IsComponentSelected(engine.components, "Samples"), step.samples) << step.what;
    EXPECT_EQ(TreeView_GetSelection(tree), ItemAt(tree, step.node)) << step.what << ": the node clicked is selected";
    // The tree is rebuilt after a change, so the nodes are read again before their pictures are
    // compared.
    items = Items(tree, TreeView_GetRoot(tree));
    for (const auto& [item, selected] : {std::pair<const TreeItem&, bool>{items[0], step.program},
                                         {items[0].children[0], step.help},
                                         {items[1], step.samples}}) {
      EXPECT_EQ(item.image, selected ? 1 : 0) << step.what << ": " << item.text;
      EXPECT_EQ(item.selectedImage, selected ? 1 : 0) << step.what << ": " << item.text;
    }
  }
  runtime.HideDialog("5");
  // Clears the components defined for this test from the engine's components.
  ClearComponents(engine.components);
}

}  // namespace
}  // namespace pkw::forms
