/*
 * Builds the two windows shown while the setup prepares, neither with a message loop: a splash
 * that paints a bitmap file centered on the screen, and a captioned box with an icon, a text and a
 * progress bar. The splash's constructor throws when the picture does not load. The box is either
 * centered or placed below and right of the splash's middle by SetupInitPosition. Because nothing
 * dispatches paint messages, each Show, Repaint and progress step forces painting at once through
 * RepaintNow.
 */
#include "startup/startup_forms_win.h"

#include <commctrl.h>

#include <algorithm>

#include "core/errors.h"
#include "win32/handle.h"

namespace pkw {

namespace {

constexpr char kSplashClass[] = "TSetupSplash";
constexpr char kInitClass[] = "TSetupInit";

// Message-table entries of TSetupInit's caption and text.

// TSetupInit's layout, in client pixels.
constexpr SIZE kInitClient = {369, 89};
// Rectangles are left, top, right, bottom, written as origin plus size: the label sits at 56,16
// and is 297 by 33 pixels.
constexpr RECT kLabel = {56, 16, 56 + 297, 16 + 33};
constexpr RECT kIcon = {16, 16, 16 + 32, 16 + 32};
constexpr RECT kProgress = {16, 56, 16 + 337, 56 + 17};

// Reads back the bitmap handle that the splash's constructor stored in the window's user data.
HBITMAP SplashBitmap(HWND window) { return reinterpret_cast<HBITMAP>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (HBITMAP bitmap = SplashBitmap(window)) {
      BITMAP info = {};
      GetObjectA(bitmap, sizeof info, &info);
      const winlib::unique_dc memory(CreateCompatibleDC(dc));
      // The old object goes back in before the memory DC is freed, so the bitmap is not left
      // selected into it; the window has the bitmap's size, so the copy covers it.
      HGDIOBJ old = SelectObject(memory.get(), bitmap);
      BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory.get(), 0, 0, SRCCOPY);
      SelectObject(memory.get(), old);
    }
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterClassOnce(const char* name, WNDPROC proc) {
  WNDCLASSA wc = {};
  // A class already registered for this module is left as it is, so a second window of the same
  // kind does not register it again.
  if (GetClassInfoA(GetModuleHandleA(nullptr), name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

SIZE ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// Without a message loop nothing paints on its own: what is invalid (the window just shown,
// the progress bar just stepped, a part another window uncovered) is painted now. The rest is
// still on the screen.
void RepaintNow(HWND window) {
  if (window) RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

HWND Child(HWND parent, const char* cls, const std::string& text, DWORD style, const RECT& r, HFONT font) {
  HWND w = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  // FALSE sets the font without a redraw; the window is painted later through RepaintNow.
  if (w && font) SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return w;
}

}  // namespace

POINT SetupInitPosition(const RECT& splash, SIZE own, SIZE screen) {
  // E.g. splash {0, 200, 600, 500}, own size 375 by 120, screen 800 by 600: left = 0 + 300 + 50 =
  // 350 and top = 525. The clamps then give min(525, 600 - 45 - 120) = 435 and min(350, 800 - 25 -
  // 375) = 350.
  LONG left = splash.left + (splash.right - splash.left) / 2 + 50;
  LONG top = splash.bottom + 25;
  // Only the bottom and right edges are held back from the screen's edge.
  top = std::min(top, screen.cy - 45 - own.cy);
  left = std::min(left, screen.cx - 25 - own.cx);
  return {left, top};
}

// ---- TSetupSplash -------------------------------------------------------------------------

TSetupSplash::TSetupSplash(const std::string& bitmapFile) {
  bitmap_.reset(static_cast<HBITMAP>(LoadImageA(nullptr, bitmapFile.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
  // OpenStartupWindows catches this and goes on without the splash.
  if (!bitmap_) throw Exception("Cannot load the picture " + bitmapFile);
  BITMAP info = {};
  GetObjectA(bitmap_.get(), sizeof info, &info);
  RegisterClassOnce(kSplashClass, SplashProc);
  const SIZE screen = ScreenSize();
  // The window takes the bitmap's own size, centered on the screen. WS_EX_TOOLWINDOW keeps it off
  // the taskbar.
  window_.reset(CreateWindowExA(WS_EX_TOOLWINDOW, kSplashClass, "SetupSplash", WS_POPUP, (screen.cx - info.bmWidth) / 2,
                                (screen.cy - info.bmHeight) / 2, info.bmWidth, info.bmHeight, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr));
  if (window_) SetWindowLongPtrA(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bitmap_.get()));
}

TSetupSplash::~TSetupSplash() = default;

void TSetupSplash::Show() {
  if (window_) ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
  Repaint();
}

void TSetupSplash::Repaint() { RepaintNow(window_.get()); }

RECT TSetupSplash::Bounds() const {
  RECT r = {};
  if (window_) GetWindowRect(window_.get(), &r);
  return r;
}

// ---- TSetupInit ---------------------------------------------------------------------------

TSetupInit::TSetupInit(const MessageState& messages) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
  // The progress bar's class must be registered before progress_ is created below.
  InitCommonControlsEx(&icc);
  RegisterClassOnce(kInitClass, DefWindowProcA);

  const DWORD style = WS_POPUP | WS_CAPTION;  // single border, no border icons
  RECT frame = {0, 0, kInitClient.cx, kInitClient.cy};
  // Grows the 369 by 89 client area to the frame size for this caption style.
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  window_.reset(CreateWindowExA(0, kInitClass, messages.Text(kMessageWizardCaption).c_str(), style, 0, 0,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr));
  // Without a window, no font or child windows are made.
  if (!window_) return;

  HDC dc = GetDC(window_.get());
  // A negative height asks for the character height: 8 points at 96 dots per inch gives -MulDiv(8,
  // 96, 72) = -11 pixels.
  font_.reset(CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          "Tahoma"));
  ReleaseDC(window_.get(), dc);

  HWND icon = Child(window_.get(), "STATIC", "", SS_ICON, kIcon, nullptr);
  SendMessageA(icon, STM_SETICON,
               reinterpret_cast<WPARAM>(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION))), 0);
  Child(window_.get(), "STATIC", messages.Text(kMessagePreparing), SS_LEFT, kLabel, font_.get());
  progress_ = Child(window_.get(), PROGRESS_CLASSA, "", 0, kProgress, nullptr);
}

TSetupInit::~TSetupInit() = default;

void TSetupInit::CenterOnScreen() {
  RECT r = {};
  GetWindowRect(window_.get(), &r);
  const SIZE screen = ScreenSize();
  SetWindowPos(window_.get(), nullptr, (screen.cx - (r.right - r.left)) / 2, (screen.cy - (r.bottom - r.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TSetupInit::PlaceBelow(const TSetupSplash& splash) {
  RECT r = {};
  GetWindowRect(window_.get(), &r);
  const POINT p = SetupInitPosition(splash.Bounds(), {r.right - r.left, r.bottom - r.top}, ScreenSize());
  SetWindowPos(window_.get(), nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TSetupInit::Show() {
  if (window_) ShowWindow(window_.get(), SW_SHOWNORMAL);
  Repaint();
}

void TSetupInit::Repaint() { RepaintNow(window_.get()); }

void TSetupInit::SetProgress(int min, int max, int position) {
  if (!progress_) return;
  // LoadStartupDialogs sets the range once, from 0 to the number of enabled dialogs with position
  // 1, then steps by one for each dialog loaded.
  SendMessageA(progress_, PBM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
  SendMessageA(progress_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TSetupInit::StepProgress() {
  if (progress_) SendMessageA(progress_, PBM_DELTAPOS, 1, 0);
}

}  // namespace pkw
