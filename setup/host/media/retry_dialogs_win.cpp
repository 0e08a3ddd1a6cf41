/*
 * Builds the three retry dialogs from fixed control tables as one window class driven by its own
 * modal message loop. The constructor picks the table, size and caption by kind. It creates every
 * control with a Tahoma font and its message text, then checks the first radio choice. ShowModal
 * centres the window, disables the owner, arms the time-out timer for the two choice dialogs, and
 * pumps messages until HandleMessage ends the loop through End. The Show functions seed or read
 * the controls around ShowModal and turn the pressed button into a bool.
 */
#include "media/retry_dialogs_win.h"

#include <string>
#include <vector>

#include "core/message_state.h"
#include "win32/handle.h"
#include "win32/window.h"

namespace pkw {

namespace {

// The only timer the dialog sets; a WM_TIMER with another id falls through to the base handler.
constexpr UINT_PTR kTimerId = 1;
enum class Kind { Proxy, ProxyEx, Extract };

// One control of a dialog's layout: position in pixels, text by setup message (0: none).
struct Item {
  const char* name;
  const char* className;
  DWORD style;
  int x, y, width, height;
  int message;
  // Control id: edits, radios and buttons use the named ids the code reads back, while labels and
  // pictures use plain numbers.
  int id;
};

constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// Pictures scaled to their control: a 24 x 24 question or information picture, 17 x 17 small ones.
constexpr DWORD kIcon = SS_ICON | SS_REALSIZECONTROL;
// The two radio ids are shared by the ProxyEx and Extract tables, so FirstChosen and ChooseFirst
// work for both.
constexpr int kIdServer = 200, kIdPort = 201, kIdUser = 202, kIdPassword = 203, kIdFirstChoice = 210,
              kIdSecondChoice = 211;

// Group box children sit at the group's offset (16,64).
const std::vector<Item> kProxyItems = {
    {"Image1", "STATIC", kIcon, 16, 16, 24, 24, kMessageNone, 100},
    {"Label1", "STATIC", kLabel, 48, 16, 241, 33, kMessageRetryDownloadQuestion, 101},
    {"GroupBox1", "BUTTON", BS_GROUPBOX, 16, 64, 273, 129, kMessageProxyGroup, 102},
    {"Label2", "STATIC", kLabel, 32, 88, 113, 14, kMessageProxyServer, 103},
    {"Server", "EDIT", kEdit | WS_GROUP, 32, 104, 113, 21, kMessageNone, kIdServer},
    {"Label3", "STATIC", kLabel, 32, 136, 113, 14, kMessageProxyPort, 104},
    {"Port", "EDIT", kEdit, 32, 152, 113, 21, kMessageNone, kIdPort},
    {"Label5", "STATIC", kLabel, 160, 88, 113, 14, kMessageProxyUser, 105},
    {"User", "EDIT", kEdit, 160, 104, 113, 21, kMessageNone, kIdUser},
    {"Label6", "STATIC", kLabel, 160, 136, 113, 14, kMessageProxyPassword, 106},
    {"Password", "EDIT", kEdit | ES_PASSWORD, 160, 152, 113, 21, kMessageNone, kIdPassword},
    {"Image2", "STATIC", kIcon, 16, 200, 17, 17, kMessageNone, 107},
    {"Label4", "STATIC", kLabel, 40, 200, 241, 41, kMessageRetryDownloadNoHint, 108},
    {"BitBtn1", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 136, 248, 75, 25, kMessageYes, IDYES},
    {"BitBtn2", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 216, 248, 75, 25, kMessageNo, IDNO},
};
// WS_GROUP on the first radio starts the radio group, so the auto radio buttons exclude each
// other, and WS_GROUP on the OK button closes that group.
const std::vector<Item> kProxyExItems = {
    {"Image3", "STATIC", kIcon, 16, 16, 24, 24, kMessageNone, 100},
    {"Label1", "STATIC", kLabel, 48, 16, 369, 33, kMessageDownloadFailedConnected, 101},
    {"Label2", "STATIC", kLabel, 16, 56, 369, 14, kMessageWouldYouLike, 102},
    {"Resume", "BUTTON", kRadio | WS_GROUP, 16, 80, 401, 17, kMessageResumeBrokenDownload, kIdFirstChoice},
    {"NewCopy", "BUTTON", kRadio, 16, 96, 401, 17, kMessageDownloadNewCopy, kIdSecondChoice},
    {"Image2", "STATIC", kIcon, 16, 128, 17, 17, kMessageNone, 103},
    {"Label4", "STATIC", kLabel, 40, 128, 377, 41, kMessageResumeCancelHint, 104},
    {"BitBtn1", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 264, 168, 75, 25, kMessageOk, IDOK},
    {"BitBtn2", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 344, 168, 75, 25, kMessageCancel, IDCANCEL},
};
const std::vector<Item> kExtractItems = {
    {"Image1", "STATIC", kIcon, 16, 16, 24, 24, kMessageNone, 100},
    {"Label1", "STATIC", kLabel, 48, 16, 289, 33, kMessageRetryExtractionQuestion, 101},
    {"Download", "BUTTON", kRadio | WS_GROUP, 16, 64, 321, 17, kMessageDownloadFreshCopy, kIdFirstChoice},
    {"Extract", "BUTTON", kRadio, 16, 80, 321, 17, kMessageExtractAgain, kIdSecondChoice},
    {"Image2", "STATIC", kIcon, 16, 112, 17, 17, kMessageNone, 102},
    {"Label4", "STATIC", kLabel, 40, 112, 297, 33, kMessageRetryExtractionCancelHint, 103},
    {"BitBtn1", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 184, 160, 75, 25, kMessageOk, IDOK},
    {"BitBtn2", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 264, 160, 75, 25, kMessageCancel, IDCANCEL},
};

class RetryDialog : public winlib::Window {
 public:
  RetryDialog(Kind kind, UINT timeoutMs, const MessageState& messages) : kind_(kind), timeoutMs_(timeoutMs) {
    // The shared window class must exist before Create below.
    RegisterClassOnce(kRetryDialogClass, nullptr);
    const SIZE client = kind == Kind::Proxy ? SIZE{310, 290} : kind == Kind::ProxyEx ? SIZE{435, 207} : SIZE{354, 200};
    // Not clipping its children: the group box is transparent and shows the white behind it.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT frame = {0, 0, client.cx, client.cy};
    // Grows the wanted client size to the outer frame size, so the tables' pixel positions fit the
    // client area exactly; a 310 x 290 client gets a window larger by the caption and border
    // widths.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    Create(kRetryDialogClass, "", style, exStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
           frame.bottom - frame.top);
    LOGFONTA lf{};
    // A negative height asks for a character height of 11 pixels rather than a cell height.
    lf.lfHeight = -11;
    lstrcpyA(lf.lfFaceName, "Tahoma");
    // font_ owns the font and lives as long as the dialog, so the controls given it never outlive
    // it.
    font_.reset(CreateFontIndirectA(&lf));
    const std::vector<Item>& items = kind == Kind::Proxy     ? kProxyItems
                                     : kind == Kind::ProxyEx ? kProxyExItems
                                                             : kExtractItems;
    for (const Item& item : items) {
      HWND control = winlib::CreateControl(hwnd(), item.className, "", item.style, item.x, item.y, item.width,
                                           item.height, item.id, font_.get());
      if (item.message) SetWindowTextA(control, messages.Text(item.message).c_str());
      if (item.style & SS_ICON) {
        // Only the 24 x 24 picture of the proxy dialog gets the question icon; every other
        // picture, including the large ones of the other two dialogs, gets the information icon.
        const bool question = item.width == 24 && kind == Kind::Proxy;
        SendMessageA(control, STM_SETICON,
                     reinterpret_cast<WPARAM>(LoadIconA(nullptr, question ? IDI_QUESTION : IDI_INFORMATION)), 0);
      }
    }
    SetWindowTextA(
        hwnd(),
        messages.Text(kind == Kind::Extract ? kMessageRetryExtractionCaption : kMessageRetryDownloadCaption).c_str());
    // In the proxy dialog no control has this id, so the call has no effect there.
    CheckDlgButton(hwnd(), kIdFirstChoice, BST_CHECKED);
  }

  // Modal over owner, centred on it (or the screen); the result is the pressed button's id.
  int ShowModal(HWND owner) {
    HWND h = hwnd();
    // A stale owner handle is dropped; the dialog is then centred on the screen and no window is
    // disabled.
    if (owner && !IsWindow(owner)) owner = nullptr;
    if (owner) SetWindowLongPtrA(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, r;
    if (owner) GetWindowRect(owner, &area);
    GetWindowRect(h, &r);
    // Centres on the area; for example, an owner spanning x 0..800 and a 326-wide window give a
    // left edge of (800 - 326) / 2 = 237.
    SetWindowPos(h, HWND_TOP, area.left + (area.right - area.left - (r.right - r.left)) / 2,
                 area.top + (area.bottom - area.top - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE);
    // The owner stays disabled for the modal time and is enabled again after the loop, before
    // Hide, so activation can return to it.
    if (owner) EnableWindow(owner, FALSE);
    Show();
    SetFocus(GetDlgItem(h, kind_ == Kind::Proxy ? kIdServer : IDOK));
    // Only the two choice dialogs time out; the proxy dialog waits for an answer.
    if (kind_ != Kind::Proxy) SetTimer(h, kTimerId, timeoutMs_, nullptr);
    result_ = 0;
    MSG msg;
    while (result_ == 0) {
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      // GetMessage returned 0 for WM_QUIT. The quit is posted again so an outer loop still sees
      // it.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      // 0 (quit) and -1 (error) both end the dialog as No or Cancel.
      if (got <= 0) {
        result_ = kind_ == Kind::Proxy ? IDNO : IDCANCEL;
        break;
      }
      // IsDialogMessage moves focus with Tab and arrows and turns Enter and Esc into WM_COMMAND
      // for the default id or IDCANCEL.
      if (!IsDialogMessageA(h, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    // Runs on every exit, also when the timer was never set or already fired.
    KillTimer(h, kTimerId);
    if (owner) {
      EnableWindow(owner, TRUE);
      SetActiveWindow(owner);
    }
    Hide();
    return result_;
  }

  std::string Text(int id) const {
    // Edit text longer than 1023 characters is cut to fit the buffer.
    char buffer[1024] = "";
    GetDlgItemTextA(hwnd(), id, buffer, sizeof buffer);
    return buffer;
  }
  void SetText(int id, const std::string& text) { SetDlgItemTextA(hwnd(), id, text.c_str()); }
  bool FirstChosen() const { return IsDlgButtonChecked(hwnd(), kIdFirstChoice) == BST_CHECKED; }
  // Both radios are set explicitly, since auto radio buttons only uncheck each other on clicks.
  void ChooseFirst() {
    CheckDlgButton(hwnd(), kIdFirstChoice, BST_CHECKED);
    CheckDlgButton(hwnd(), kIdSecondChoice, BST_UNCHECKED);
  }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    const int give = kind_ == Kind::Proxy ? IDNO : IDCANCEL;
    const int take = kind_ == Kind::Proxy ? IDYES : IDOK;
    switch (msg) {
      case DM_GETDEFID:
        // Tells IsDialogMessage which button Enter presses: Yes in the proxy dialog, OK in the
        // others.
        return MAKELRESULT(take, DC_HASDEFID);
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
        // Paints the controls and the dialog on white; the returned stock brush must not be
        // deleted.
        SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd(), &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Nonzero tells Windows the background is already erased.
        return 1;
      }
      case WM_TIMER:
        if (wp != kTimerId) break;
        KillTimer(hwnd(), kTimerId);
        // The extraction question decides for a fresh download; the download question keeps
        // the choice shown.
        if (kind_ == Kind::Extract) ChooseFirst();
        // The time-out counts as OK, so the caller reads the checked radio: a fresh download for
        // extraction, and the choice shown (resume by default) for download.
        End(IDOK);
        return 0;
      case WM_COMMAND:
        // Enter (IDOK) and Esc (IDCANCEL) map to Yes and No in the proxy dialog. In the other two,
        // take and give already are IDOK and IDCANCEL.
        if (LOWORD(wp) == take || LOWORD(wp) == IDOK) End(take);
        if (LOWORD(wp) == give || LOWORD(wp) == IDCANCEL) End(give);
        return 0;
      case WM_CLOSE:
        // The close box counts as give-up.
        End(give);
        return 0;
      default:
        break;
    }
    return winlib::Window::HandleMessage(msg, wp, lp);
  }

 private:
  void End(int result) {
    result_ = result;
    // The posted WM_NULL wakes GetMessage in ShowModal, so the loop rechecks result_ and stops.
    PostMessageA(hwnd(), WM_NULL, 0, 0);
  }
  Kind kind_;
  UINT timeoutMs_;
  winlib::unique_hfont font_;
  int result_ = 0;
};

}  // namespace

bool ShowProxyDialog(HWND owner, const MessageState& messages, ProxySettings& proxy) {
  // The proxy dialog sets no timer, so its time-out is never used.
  RetryDialog dialog(Kind::Proxy, 0, messages);
  dialog.SetText(kIdServer, proxy.server);
  dialog.SetText(kIdPort, proxy.port);
  dialog.SetText(kIdUser, proxy.user);
  dialog.SetText(kIdPassword, proxy.password);
  if (dialog.ShowModal(owner) != IDYES) return false;
  // The settings are replaced only on Yes; otherwise the caller's proxy stays as it was.
  proxy = {dialog.Text(kIdServer), dialog.Text(kIdPort), dialog.Text(kIdUser), dialog.Text(kIdPassword)};
  return true;
}

bool ShowProxyExDialog(HWND owner, const MessageState& messages, bool& resume, UINT timeoutMs) {
  // 0 selects kRetryTimeoutMs, so a caller that never set a time-out still gets 60000 ms.
  RetryDialog dialog(Kind::ProxyEx, timeoutMs ? timeoutMs : kRetryTimeoutMs, messages);
  if (dialog.ShowModal(owner) != IDOK) return false;
  // True when Resume, the first radio, was checked at OK or at the time-out.
  resume = dialog.FirstChosen();
  return true;
}

bool ShowExtractDialog(HWND owner, const MessageState& messages, bool& freshCopy, UINT timeoutMs) {
  RetryDialog dialog(Kind::Extract, timeoutMs ? timeoutMs : kRetryTimeoutMs, messages);
  if (dialog.ShowModal(owner) != IDOK) return false;
  // True when Download, the first radio, was checked; the time-out always forces it.
  freshCopy = dialog.FirstChosen();
  return true;
}

}  // namespace pkw
