// The language choice dialog and the Windows answers to the language code, under Wine. A
// helper thread plays the user: it waits for the dialog, reads it and presses keys or buttons.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "ui/language_dialog_win.h"
#include "messages/language_names.h"
#include "ui/language_system_win.h"
#include "messages/messages.h"
#include "portable/threads.h"

using namespace pkw;

namespace {

// Polls up to 500 × 10 ms = 5 s for a visible window of the dialog's class and gives nullptr on
// timeout. The helper then does nothing.
HWND WaitForDialog() {
  for (int i = 0; i < 500; ++i) {
    HWND h = FindWindowA(kSetLanguageClass, nullptr);
    if (h && IsWindowVisible(h)) return h;
    Sleep(10);
  }
  return nullptr;
}

std::string Text(HWND h) {
  char buffer[512] = {};
  // WM_GETTEXT, not GetWindowText: the latter does not ask windows of another thread.
  SendMessageA(h, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

struct Seen {
  std::string caption, label, ok, cancel, selected;
  int count = 0;
  RECT client = {};
  bool centred = false;
};

// Runs the dialog for {French, German, Italian} preselecting German while 'user' acts on it.
std::optional<int> RunDialog(const std::function<void(HWND dialog, HWND combo)>& user, Seen& seen,
                             const MessageState& messages = MessageState()) {
  // ChooseLanguage blocks this thread in the dialog's loop, so the user is played on a second
  // thread. That thread fills seen, which is read only after Join.
  winlib::WorkerThread helper([&] {
    HWND dialog = WaitForDialog();
    if (!dialog) return;
    HWND combo = GetDlgItem(dialog, 103);
    seen.caption = Text(dialog);
    seen.label = Text(GetDlgItem(dialog, 100));
    seen.ok = Text(GetDlgItem(dialog, IDOK));
    seen.cancel = Text(GetDlgItem(dialog, IDCANCEL));
    seen.count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    char item[64] = {};
    // CB_GETLBTEXT takes no buffer size, so item must be big enough for the longest name.
    SendMessageA(combo, CB_GETLBTEXT, SendMessageA(combo, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(item));
    seen.selected = item;
    GetClientRect(dialog, &seen.client);
    RECT r;
    GetWindowRect(dialog, &r);
    // The dialog counts as centred when its middle lies within one pixel of the screen's middle on
    // both axes. This allows for odd sizes halved with integer division.
    seen.centred = std::abs((r.left + r.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2) <= 1 &&
                   std::abs((r.top + r.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2) <= 1;
    user(dialog, combo);
  });
  Win32LanguageSystem system(messages);
  // Index 1 preselects German; the result is the chosen index, or nullopt when the dialog was
  // cancelled.
  std::optional<int> result = system.ChooseLanguage({"French", "German", "Italian"}, 1);
  helper.Join();
  return result;
}

// Posted, so the helper never waits on the dialog's thread.
void Command(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
// A key goes to the control as a down and an up message, as a real press would.
void Key(HWND target, WPARAM key) {
  PostMessageA(target, WM_KEYDOWN, key, 0);
  PostMessageA(target, WM_KEYUP, key, 0);
}

TEST(LanguageDialog, ShowsItsTextsAndLayout) {
  Seen seen;
  RunDialog([](HWND dialog, HWND) { Command(dialog, IDOK); }, seen);
  EXPECT_EQ(seen.caption, "Select Setup Language");
  EXPECT_EQ(seen.label, "Please select the language to use during the installation:");
  EXPECT_EQ(seen.ok, "&OK");
  EXPECT_EQ(seen.cancel, "&Cancel");
  EXPECT_EQ(seen.count, 3);
  EXPECT_EQ(seen.selected, "German");
  EXPECT_EQ(seen.client.right, TSetLanguage::kClientWidth);
  EXPECT_EQ(seen.client.bottom, TSetLanguage::kClientHeight);
  EXPECT_TRUE(seen.centred);
}

// Replacing two table entries changes the caption and the OK text, so the dialog takes its texts
// from the MessageState it is given.
TEST(LanguageDialog, TextsFollowTheMessageTable) {
  SetupMessageTable table = DefaultSetupMessages();
  table[89] = "Setup-Sprache w\xE4hlen";
  table[80] = "O&K";
  MessageState messages;
  messages.Replace(table);
  Seen seen;
  RunDialog([](HWND dialog, HWND) { Command(dialog, IDCANCEL); }, seen, messages);
  EXPECT_EQ(seen.caption, "Setup-Sprache w\xE4hlen");
  EXPECT_EQ(seen.ok, "O&K");
}

TEST(LanguageDialog, SelectAndCancel) {
  struct Case {
    const char* what;
    std::function<void(HWND, HWND)> user;
    std::optional<int> result;
  };
  const Case cases[] = {
      {"OK keeps the preselection", [](HWND d, HWND) { Command(d, IDOK); }, 1},
      {"another item, then OK",
       [](HWND d, HWND c) {
         SendMessageA(c, CB_SETCURSEL, 2, 0);
         Command(d, IDOK);
       },
       2},
      {"Enter in the list",
       [](HWND, HWND c) {
         SendMessageA(c, CB_SETCURSEL, 0, 0);
         // Enter in the list accepts the selection just set, so the result is index 0.
         Key(c, VK_RETURN);
       },
       0},
      {"OK clicked from another thread", [](HWND d, HWND) { SendMessageA(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }, 1},
      {"Cancel", [](HWND d, HWND) { Command(d, IDCANCEL); }, std::nullopt},
      {"Esc", [](HWND, HWND c) { Key(c, VK_ESCAPE); }, std::nullopt},
      {"the close box", [](HWND d, HWND) { PostMessageA(d, WM_CLOSE, 0, 0); }, std::nullopt},
  };
  for (const auto& c : cases) {
    Seen seen;
    // A fresh Seen per case keeps one case's readings out of the next.
    EXPECT_EQ(RunDialog(c.user, seen), c.result) << c.what;
  }
}

TEST(LanguageSystem, WindowsAnswers) {
  const MessageState messages;
  Win32LanguageSystem system(messages);
  EXPECT_GT(system.DefaultLangID(true, false), 0);
  EXPECT_GT(system.DefaultLangID(false, true), 0);
  EXPECT_EQ(LCIDToLanguageName(2055, system), "German");  // Swiss German, by way of Windows
  EXPECT_EQ(LCIDToLanguageName(2057, system), "");        // English (United Kingdom)
  EXPECT_EQ(LCIDToLanguageName(0x7FFF, system), "");      // no such locale
  // This fails only when the user language is 1033 and yet no name comes back for it.
  EXPECT_FALSE(UserLanguageName(system).empty() && system.DefaultLangID(true, false) == 1033);
}

}  // namespace
