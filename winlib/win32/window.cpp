/*
 * Ties each window handle to its Window object. Create passes this through CreateWindowExA, Proc
 * stores it in GWLP_USERDATA at WM_NCCREATE, and every later message goes to the virtual
 * HandleMessage. Messages that arrive before WM_NCCREATE, or after Destroy clears the pointer, go
 * to DefWindowProcA. An exception thrown by a handler is shown through Application and is not let
 * out of the window procedure.
 */
#include "win32/window.h"

#include "win32/application.h"
#include "win32/error.h"

namespace winlib {

Window::~Window() { Destroy(); }

void Window::Destroy() {
  if (hwnd_) {
    HWND h = hwnd_;
    // Clearing the pointer first sends the messages raised during DestroyWindow to DefWindowProcA
    // rather than to HandleMessage, which matters when the destructor runs this after the derived
    // part is gone.
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    DestroyWindow(h);
  }
}

void Window::Show() {
  if (!hwnd_) return;
  // A minimized window is restored; any other is only shown.
  ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd_);
  BringWindowToTop(hwnd_);
}

void Window::Hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void Window::RegisterClassOnce(const char* className, HICON icon) {
  WNDCLASSEXA existing = {sizeof existing};
  // A class already registered in this instance is kept as it is, along with the icon it was first
  // given.
  if (GetClassInfoExA(Application::Instance(), className, &existing)) return;
  WNDCLASSEXA wc = {sizeof wc};
  wc.lpfnWndProc = &Window::Proc;
  wc.hInstance = Application::Instance();
  wc.lpszClassName = className;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour used as a class brush is its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hIcon = icon;
  wc.hIconSm = icon;
  if (!RegisterClassExA(&wc)) ThrowLastError(std::string("Cannot register window class ") + className);
}

void Window::Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int width,
                    int height, HWND parent, HMENU menu) {
  // hwnd_ is set by Proc during this call, not from the returned handle.
  HWND h = CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu, Application::Instance(),
                           this);
  if (!h) ThrowLastError(std::string("Cannot create window ") + className);
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd_, msg, wp, lp); }

LRESULT CALLBACK Window::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    auto* self = static_cast<Window*>(cs->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  try {
    return self->HandleMessage(msg, wp, lp);
  } catch (const std::exception& e) {
    Application::ShowException(e);
    // The failed message is answered with 0.
    return 0;
  }
}

HWND CreateControl(HWND parent, const char* className, const char* text, DWORD style, int x, int y, int width,
                   int height, int id, HFONT font, DWORD exStyle) {
  HWND h = CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Application::Instance(), nullptr);
  if (!h) ThrowLastError(std::string("Cannot create control ") + className);
  // FALSE sets the font without redrawing the control.
  if (font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return h;
}

}  // namespace winlib
