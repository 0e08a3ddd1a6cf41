// retry_dialog_shot proxy|proxyex|extract <out.bmp>: shows the retry dialog and writes a picture
// of the desktop for a person to look at. Run under Xvfb; not part of the test run.
#include <windows.h>

#include <string>

#include "desktop_shot_win.h"
#include "media/retry_dialogs_win.h"
#include "portable/threads.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string which = argv[1], out = argv[2];
  winlib::WorkerThread shooter([out] {
    HWND dialog = nullptr;
    for (int n = 0; n < 500 && !(dialog = FindWindowA(pkw::kRetryDialogClass, nullptr)); ++n) Sleep(10);
    Sleep(500);  // painted
    pkw::test::WriteDesktopShot(out);
    if (dialog) PostMessageA(dialog, WM_CLOSE, 0, 0);
  });
  const pkw::MessageState messages;
  bool choice = true;
  pkw::ProxySettings proxy{"proxy.example", "8080", "", ""};
  if (which == "proxy") pkw::ShowProxyDialog(nullptr, messages, proxy);
  if (which == "proxyex") pkw::ShowProxyExDialog(nullptr, messages, choice, 60000);
  if (which == "extract") pkw::ShowExtractDialog(nullptr, messages, choice, 60000);
  shooter.Join();
  return 0;
}
