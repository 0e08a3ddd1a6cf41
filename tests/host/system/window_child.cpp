// Child program for the window-close tests: one top-level window of class "PkwTestWindow" with
// the title given as its argument. Exits with 7 when WM_CANCELMODE came before WM_CLOSE, with
// 1 when WM_CLOSE came alone, and with 2 when nothing asked it to close within 20 seconds.
#include <windows.h>

namespace {

bool cancelModeSeen = false;
int exitCode = 2;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CANCELMODE:
      cancelModeSeen = true;
      break;
    case WM_CLOSE:
      exitCode = cancelModeSeen ? 7 : 1;
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "PkwTestWindow";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA("PkwTestWindow", argc > 1 ? argv[1] : "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
  if (!window) return 3;
  SetTimer(window, 1, 20000, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return exitCode;
}
