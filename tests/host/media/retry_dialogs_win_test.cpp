// The retry dialogs as real windows, driven by a helper thread the way a user would: the two
// with a choice close themselves with OK after their time-out (the extraction question choosing
// a fresh download, the download question keeping the choice shown), Esc gives up, the proxy
// question hands back what was typed, and every text comes from the setup messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "messages/messages.h"
#include "media/retry_dialogs_win.h"
#include "portable/threads.h"

namespace pkw {
namespace {

constexpr int kServer = 200, kPort = 201, kUser = 202, kPassword = 203, kFirst = 210, kSecond = 211;

std::string TextOf(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Waits (bounded) for the retry dialog to be shown, then acts on it from this helper thread.
class Driver {
 public:
  explicit Driver(std::function<void(HWND)> act)
      : thread_([this, act] {
          for (int n = 0; n < 3000 && !stop_; ++n) {
            HWND dialog = FindWindowA(kRetryDialogClass, nullptr);
            if (dialog && IsWindowVisible(dialog)) {
              caption = TextOf(dialog);
              act(dialog);
              return;
            }
            Sleep(10);
          }
        }) {}
  ~Driver() {
    stop_ = true;
    thread_.Join();
  }
  std::string caption;

 private:
  std::atomic<bool> stop_{false};
  winlib::WorkerThread thread_;
};

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// The dialog's time-out timer firing, without waiting for it (a real short time-out is shown by
// the web media tests).
void TimeOut(HWND dialog) { PostMessageA(dialog, WM_TIMER, 1, 0); }
void PressEscape(HWND dialog) {
  PostMessageA(GetDlgItem(dialog, kFirst) ? GetDlgItem(dialog, kFirst) : GetDlgItem(dialog, kServer), WM_KEYDOWN,
               VK_ESCAPE, 0);
}

TEST(RetryDialogs, ExtractionQuestionTimesOutToAFreshDownload) {
  const MessageState messages;
  bool freshCopy = false;
  std::string extractText;
  {
    Driver driver([&](HWND dialog) {
      extractText = TextOf(GetDlgItem(dialog, kSecond));
      Click(dialog, kSecond);  // picked, never confirmed
      TimeOut(dialog);
    });
    EXPECT_TRUE(ShowExtractDialog(nullptr, messages, freshCopy, 60000));
    EXPECT_EQ(driver.caption, messages.Text(76));
  }
  EXPECT_TRUE(freshCopy);
  EXPECT_EQ(extractText, messages.Text(79));
}

TEST(RetryDialogs, DownloadQuestionTimesOutKeepingTheChoiceShown) {
  const MessageState messages;
  for (const bool pickNewCopy : {false, true}) {
    bool resume = !pickNewCopy;
    Driver driver([&](HWND dialog) {
      if (pickNewCopy) Click(dialog, kSecond);
      TimeOut(dialog);
    });
    EXPECT_TRUE(ShowProxyExDialog(nullptr, messages, resume, 60000)) << pickNewCopy;
    EXPECT_EQ(resume, !pickNewCopy);
    EXPECT_EQ(driver.caption, messages.Text(68));
  }
}

TEST(RetryDialogs, EscapeGivesUpInEach) {
  const MessageState messages;
  bool choice = true;
  ProxySettings proxy;
  {
    Driver driver(PressEscape);
    EXPECT_FALSE(ShowExtractDialog(nullptr, messages, choice, 60000));
  }
  {
    Driver driver(PressEscape);
    EXPECT_FALSE(ShowProxyExDialog(nullptr, messages, choice, 60000));
  }
  {
    Driver driver(PressEscape);
    EXPECT_FALSE(ShowProxyDialog(nullptr, messages, proxy));
  }
}

TEST(RetryDialogs, ProxyQuestionShowsAndHandsBackTheProxyValues) {
  const MessageState messages;
  ProxySettings proxy{"old.proxy", "80", "ann", "s3cret"};
  std::string shownServer, yesText, passwordStyle;
  Driver driver([&](HWND dialog) {
    shownServer = TextOf(GetDlgItem(dialog, kServer));
    yesText = TextOf(GetDlgItem(dialog, IDYES));
    passwordStyle = (GetWindowLongA(GetDlgItem(dialog, kPassword), GWL_STYLE) & ES_PASSWORD) ? "masked" : "plain";
    SendMessageA(GetDlgItem(dialog, kServer), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("proxy.test"));
    SendMessageA(GetDlgItem(dialog, kPort), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("8080"));
    SendMessageA(GetDlgItem(dialog, kUser), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("bob"));
    Click(dialog, IDYES);
  });
  ASSERT_TRUE(ShowProxyDialog(nullptr, messages, proxy));
  EXPECT_EQ(shownServer, "old.proxy");
  EXPECT_EQ(yesText, messages.Text(74));
  EXPECT_EQ(passwordStyle, "masked");
  EXPECT_EQ(proxy.server, "proxy.test");
  EXPECT_EQ(proxy.port, "8080");
  EXPECT_EQ(proxy.user, "bob");
  EXPECT_EQ(proxy.password, "s3cret");
}

}  // namespace
}  // namespace pkw
