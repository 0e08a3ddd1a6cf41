// The dialogs' hidden helper form under Wine: a media watchdog gives up on a stuck worker (the
// thread keeps running until it ends by itself), the feature popup menu's commands change a
// node's feature and picture on a real tree view, and the tray icon's clicks bring the wizard
// back, or do nothing without a page.
#include "forms/windows/image_list_pool_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "forms/windows/dialog_runtime_win.h"
#include "install/components.h"
#include "win32/handle.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

using test::PumpUntil;
using test::TempFolder;

constexpr char kFeaturePage[] = R"(object Page: TForm
  Caption = 'Features'
  ClientWidth = 300
  ClientHeight = 200
  object Tree: TTreeView
    Left = 10
    Top = 10
    Width = 280
    Height = 150
    Tag = 1
  end
end
)";

struct StuckWorker {
  std::shared_ptr<media::MediaWorker> handle = std::make_shared<media::MediaWorker>();
  winlib::unique_handle release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  bool finishedAnswer = true;
  winlib::unique_handle thread;

  // A named thread routine: i686's WINAPI is stdcall, which a lambda does not convert to.
  static DWORD WINAPI Run(void* p) {
    auto* self = static_cast<StuckWorker*>(p);
    WaitForSingleObject(self->release.get(), INFINITE);  // a transfer that never comes back
    self->finishedAnswer = self->handle->Finish();
    return 0;
  }

  void Start() { thread.reset(CreateThread(nullptr, 0, Run, this, 0, nullptr)); }
};

TEST(ImageListPool, AWatchdogGivesUpOnAStuckWorkerWithoutKillingIt) {
  std::vector<std::string> log;
  const MessageState messages;
  TImageListPool pool(messages, {200, {}, [&log](std::string_view l) { log.emplace_back(l); }});
  StuckWorker stuck;
  stuck.Start();
  ASSERT_TRUE(stuck.thread);
  pool.EnableWatchdog(media::MediaThread::Download, stuck.handle);
  EXPECT_TRUE(pool.WatchdogEnabled(media::MediaThread::Download));
  // The waiting loop of the worker convention: messages handled until the worker is done.
  ASSERT_TRUE(PumpUntil([&] { return stuck.handle->Done(); })) << "the watchdog never ticked";
  EXPECT_TRUE(stuck.handle->Abandoned());
  EXPECT_FALSE(pool.WatchdogEnabled(media::MediaThread::Download)) << "the timer disables itself";
  EXPECT_EQ(WaitForSingleObject(stuck.thread.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the worker was killed instead of abandoned";
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("download thread"), std::string::npos) << log[0];

  SetEvent(stuck.release.get());
  EXPECT_EQ(WaitForSingleObject(stuck.thread.get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(stuck.finishedAnswer) << "the late worker learns that nobody reads its results";

  // A worker that ends before the tick is left as it finished.
  auto quick = std::make_shared<media::MediaWorker>();
  pool.EnableWatchdog(media::MediaThread::Extraction, quick);
  EXPECT_TRUE(quick->Finish());
  ASSERT_TRUE(PumpUntil([&] { return !pool.WatchdogEnabled(media::MediaThread::Extraction); }));
  EXPECT_FALSE(quick->Abandoned());
  EXPECT_EQ(log.size(), 1u);
}

using test::ControlNamed;

int FirstChildImage(HWND tree) {
  TVITEMA item{};
  item.mask = TVIF_IMAGE;
  item.hItem = TreeView_GetChild(tree, TreeView_GetRoot(tree));
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return item.iImage;
}

class PoolRuntimeTest : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    ResetEngineState(engine);
    folder = TempFolder("pkw_pool_test");
    file = folder + "features.dfm";
    std::ofstream(file, std::ios::binary) << kFeaturePage;
    std::ofstream(file + ".pkwf", std::ios::binary) << "";
  }
  std::string folder, file;
};

TEST_F(PoolRuntimeTest, ThePopupMenusCommandsChangeAFeatureAndItsPicture) {
  DefineComponent(engine.components, "Main", "", true);
  DefineComponent(engine.components, "Main\\Drivers", "", true);
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  HMENU menu = runtime.Pool().Popup();
  ASSERT_EQ(GetMenuItemCount(menu), 4) << "two items, the separator, the third; the two hidden ones not shown";
  char caption[128] = {};
  GetMenuStringA(menu, 0, caption, sizeof caption, MF_BYPOSITION);
  EXPECT_STREQ(caption, "Will be &installed on local hard drive");
  GetMenuStringA(menu, 3, caption, sizeof caption, MF_BYPOSITION);
  EXPECT_STREQ(caption, "Entire feature will be &unavailable");

  runtime.LoadDialog("1", file);
  runtime.FillDialogFromVariables("1");
  std::string control;
  const HWND page = reinterpret_cast<HWND>(runtime.ShowDialogWindow("1", "features", false, control));
  HWND tree = ControlNamed(page, "Tree");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(FirstChildImage(tree), 1) << "Drivers shows as installed";

  // What a right click on Drivers and the menu's choice do: the node set, the command sent.
  const int treeIndex = runtime.FindDialog("1")->model.IndexOf("Tree");
  runtime.SetFeaturePopupNode("1", treeIndex, {0, 0});
  PostMessageA(runtime.Pool().hwnd(), WM_COMMAND, Entirefeaturewillbeunavailable1, 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsComponentSelected(engine.components, "Main\\Drivers"); }));
  EXPECT_TRUE(IsComponentSelected(engine.components, "Main"));
  EXPECT_EQ(FirstChildImage(tree), 0) << "the tree was redrawn with the picture of a feature not installed";

  SelectComponent(engine.components, "Main", false);
  PostMessageA(runtime.Pool().hwnd(), WM_COMMAND, InstallComponentOnly1, 0);
  ASSERT_TRUE(PumpUntil([&] { return IsComponentSelected(engine.components, "Main\\Drivers"); }));
  EXPECT_TRUE(IsComponentSelected(engine.components, "Main")) << "the ancestor is selected with it";
  EXPECT_EQ(FirstChildImage(tree), 1);
}

TEST_F(PoolRuntimeTest, TrayClicksBringTheWizardBack) {
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  // No page yet: a click does nothing at all.
  SendMessageA(runtime.Pool().hwnd(), kPoolTrayMessage, 0, WM_LBUTTONUP);

  runtime.LoadDialog("1", file);
  runtime.FillDialogFromVariables("1");
  // The wizard sits in the tray when the page is shown: its showing waits for the click.
  runtime.SetMinimizedToTray(true);
  std::string control;
  const HWND page = reinterpret_cast<HWND>(runtime.ShowDialogWindow("1", "features", false, control));
  EXPECT_FALSE(IsWindowVisible(page));
  SendMessageA(runtime.Pool().hwnd(), kPoolTrayMessage, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(page)) << "the deferred page is shown";
  EXPECT_EQ(runtime.ActiveWindowHandle(), reinterpret_cast<std::uintptr_t>(page));

  // Minimised to the tray while shown: a click restores it.
  ShowWindow(page, SW_MINIMIZE);
  runtime.SetMinimizedToTray(true);
  SendMessageA(runtime.Pool().hwnd(), kPoolTrayMessage, 0, WM_LBUTTONUP);
  EXPECT_FALSE(IsIconic(page));
  EXPECT_TRUE(IsWindowVisible(page));
}

// A named callback: i686's CALLBACK is stdcall, which a lambda does not convert to.
BOOL CALLBACK NoteWindowClass(HWND window, LPARAM param) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  reinterpret_cast<std::vector<std::string>*>(param)->emplace_back(name);
  return TRUE;
}

// The windows this thread has, by class name.
std::vector<std::string> ThreadWindowClasses() {
  std::vector<std::string> classes;
  EnumThreadWindows(GetCurrentThreadId(), NoteWindowClass, reinterpret_cast<LPARAM>(&classes));
  return classes;
}

// The helper form comes with the feature images: a page without a feature tree is shown
// without it (it costs the attended start a window and its pictures).
TEST_F(PoolRuntimeTest, ASilentRunMakesNoWindowAnAttendedOneItsPageAndTheHelperFormOnlyForFeatures) {
  const std::string plain = folder + "plain.dfm";
  std::ofstream(plain, std::ios::binary) << "object Page: TForm\n  object Name: TEdit\n  end\nend\n";
  std::ofstream(plain + ".pkwf", std::ios::binary) << "";
  const struct {
    const char* what;
    bool silent;
    std::string page;
    std::vector<std::string> windows;  // sorted
  } kCases[] = {
      {"silent: no page is shown, no menu opened", true, file, {}},
      {"attended: the loaded page and the helper form of its feature pictures",
       false,
       file,
       {"TImageListPool", "TPoolTemplate"}},
      {"attended, no feature tree: the page alone", false, plain, {"TPoolTemplate"}},
  };
  for (const auto& c : kCases) {
    {
      DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [&c] { return c.silent; }, {}});
      runtime.LoadDialog("1", c.page);
      runtime.FillDialogFromVariables("1");
      const std::vector<std::string> made = ThreadWindowClasses();
      // The system's own windows that come with a first window (IME, tooltips) left aside.
      std::vector<std::string> ours;
      std::copy_if(made.begin(), made.end(), std::back_inserter(ours),
                   [](const std::string& name) { return name.size() > 1 && name[0] == 'T' && std::isupper(name[1]); });
      std::sort(ours.begin(), ours.end());
      EXPECT_EQ(ours, c.windows) << c.what;
      if (c.silent) EXPECT_TRUE(made.empty()) << c.what << ": " << made.size() << " windows";
    }
  }
}

}  // namespace
}  // namespace pkw::forms
