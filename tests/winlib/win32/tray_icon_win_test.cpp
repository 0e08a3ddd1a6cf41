// What a balloon hands the shell: its time-out, icon flags, and title and text cut to the
// shell's fields (the shell itself may refuse the icon here, so the data is what is checked).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/tray_icon.h"

namespace {

TEST(TrayIconBalloon, CarriesItsTimeOutAndCutsItsTexts) {
  struct Case {
    const char* what;
    std::string title;
    std::string text;
    UINT timeoutMs;
  };
  const Case cases[] = {
      {"short texts, 10 s", "Setup", "Copying files", 10000},
      {"texts longer than the fields, 30 s", std::string(200, 't'), std::string(500, 'x'), 30000},
  };
  winlib::TrayIcon icon(nullptr, 7, WM_APP, nullptr, "hint");
  for (const Case& c : cases) {
    const NOTIFYICONDATAA d = icon.BalloonData(c.title, c.text, NIIF_WARNING, c.timeoutMs);
    EXPECT_EQ(d.uTimeout, c.timeoutMs) << c.what;
    EXPECT_EQ(d.uFlags & NIF_INFO, static_cast<UINT>(NIF_INFO)) << c.what;
    EXPECT_EQ(d.dwInfoFlags, static_cast<DWORD>(NIIF_WARNING)) << c.what;
    EXPECT_EQ(d.uID, 7u) << c.what;
    EXPECT_EQ(std::string(d.szInfoTitle), c.title.substr(0, sizeof d.szInfoTitle - 1)) << c.what;
    EXPECT_EQ(std::string(d.szInfo), c.text.substr(0, sizeof d.szInfo - 1)) << c.what;
  }
}

}  // namespace
