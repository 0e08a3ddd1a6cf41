/*
 * Builds and runs the language-choice window with its own modal message loop. The constructor
 * creates the hidden window and all its controls; AddItem and SetItemIndex fill the combo before
 * ShowModal, and ItemIndex is read after it returns. ShowModal applies the texts, centres and
 * shows the window, then pumps messages until modalResult_ is no longer 0. HandleMessage turns OK,
 * Cancel and the close box into EndModal calls, which set modalResult_ and post a message so the
 * loop wakes and sees it.
 */
#include "ui/language_dialog_win.h"

#include <string>

#include "win32/application.h"

namespace pkw {

namespace {

// Control ids 100 to 103 in order; the buttons use IDOK and IDCANCEL instead, so Enter and Esc
// reach the same WM_COMMAND cases as clicks.
enum : int { kIdLabel = 100, kIdImage1, kIdImage2, kIdCombo };

// Windows XP (5.1) and later get the modern icon.
bool ModernIcons() {
  DWORD version = GetVersion();
  // GetVersion keeps the major version in the low byte of its low word and the minor version in
  // the high byte: 5.1 or 6.0 give true, 5.0 gives false.
  DWORD major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
  return major > 5 || (major == 5 && minor > 0);
}

HWND CreateIconImage(HWND parent, int id, LPCSTR icon, bool visible) {
  HFONT none = nullptr;
  // Both icon images sit at the same 32 by 32 spot, so only the visible one is seen.
  HWND image = winlib::CreateControl(parent, "STATIC", "", SS_ICON | SS_REALSIZEIMAGE, 12, 12, 32, 32, id, none);
  // LoadIconA with no instance handle loads a predefined system icon.
  SendMessageA(image, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, icon)), 0);
  if (!visible) ShowWindow(image, SW_HIDE);
  return image;
}

}  // namespace

TSetLanguage::TSetLanguage(const MessageState& messages) : messages_(messages) {
  RegisterClassOnce(kSetLanguageClass, nullptr);
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  // Turns the wanted client size into the outer size for this style, so the controls' client
  // coordinates still fit once the caption and frame are added.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  Create(kSetLanguageClass, "", style, exStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
         frame.bottom - frame.top);

  HWND h = hwnd();
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const bool modern = ModernIcons();
  // Exactly one of the two images is visible, chosen by the version check.
  Image1 = CreateIconImage(h, kIdImage1, MAKEINTRESOURCEA(32516) /* IDI_INFORMATION */, modern);
  Image2 = CreateIconImage(h, kIdImage2, MAKEINTRESOURCEA(32512) /* IDI_APPLICATION */, !modern);
  Label1 = winlib::CreateControl(h, "STATIC", "", SS_LEFT, 56, 12, 173, 30, kIdLabel, font);
  // For a drop-down list, the height of 160 covers the opened list, not the closed box.
  LangCombo = winlib::CreateControl(h, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 56, 50, 173, 160,
                                    kIdCombo, font);
  BitBtn1 = winlib::CreateControl(h, "BUTTON", "", BS_DEFPUSHBUTTON | WS_TABSTOP, 73, 90, 75, 25, IDOK, font);
  BitBtn2 = winlib::CreateControl(h, "BUTTON", "", BS_PUSHBUTTON | WS_TABSTOP, 154, 90, 75, 25, IDCANCEL, font);
}

void TSetLanguage::AddItem(std::string_view language) {
  std::string text(language);
  // The view may lack a terminating null, so it is copied first; the combo has no CBS_SORT, so
  // item indexes follow the order of the AddItem calls.
  SendMessageA(LangCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TSetLanguage::SetItemIndex(int index) { SendMessageA(LangCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// CB_ERR, which is -1, when nothing is selected.
int TSetLanguage::ItemIndex() const { return static_cast<int>(SendMessageA(LangCombo, CB_GETCURSEL, 0, 0)); }

void TSetLanguage::ApplyTexts() {
  // Texts are read on each show, so messages changed after construction still appear.
  SetWindowTextA(hwnd(), messages_.Text(kMessageSelectLanguageCaption).c_str());
  SetWindowTextA(Label1, messages_.Text(kMessageSelectLanguagePrompt).c_str());
  SetWindowTextA(BitBtn1, messages_.Text(kMessageOk).c_str());
  SetWindowTextA(BitBtn2, messages_.Text(kMessageCancel).c_str());
}

int TSetLanguage::ShowModal(HWND owner) {
  HWND h = hwnd();
  // An owner that is no longer a window is dropped and the dialog runs unowned.
  if (owner && !IsWindow(owner)) owner = nullptr;
  if (owner) SetWindowLongPtrA(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  ApplyTexts();

  RECT r;
  GetWindowRect(h, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  // Centred on the primary screen using the outer size; SWP_NOSIZE keeps the size, so the zero
  // width and height are ignored.
  SetWindowPos(h, HWND_TOP, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
               0, 0, SWP_NOSIZE);
  // Disabling the owner keeps clicks away from it while the loop runs.
  if (owner) EnableWindow(owner, FALSE);
  Show();
  SetFocus(LangCombo);

  // Reset so that a result from an earlier show does not end this loop at once.
  modalResult_ = 0;
  MSG msg;
  while (modalResult_ == 0) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageA returned 0 for WM_QUIT; the quit is posted again with its exit code so the
      // outer loop still ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      modalResult_ = kModalResultCancel;
      break;
    }
    if (got == -1) {
      modalResult_ = kModalResultCancel;
      break;
    }
    // IsDialogMessageA moves focus between WS_TABSTOP controls on Tab and turns Enter and Esc into
    // IDOK and IDCANCEL commands.
    if (!IsDialogMessageA(h, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  if (owner) {
    // The owner is enabled again before the dialog hides, so activation can return to it.
    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  Hide();
  return modalResult_;
}

// A result set while a message from another thread was being handled must still wake the loop.
void TSetLanguage::EndModal(int result) {
  modalResult_ = result;
  // WM_NULL does nothing itself; it only makes GetMessageA return so the loop checks modalResult_
  // again.
  PostMessageA(hwnd(), WM_NULL, 0, 0);
}

LRESULT TSetLanguage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case DM_GETDEFID:
      // Tells IsDialogMessageA that Enter means IDOK.
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) EndModal(kModalResultOk);
      if (LOWORD(wp) == IDCANCEL) EndModal(kModalResultCancel);
      return 0;
    case WM_CLOSE:
      EndModal(kModalResultCancel);
      return 0;
    default:
      return winlib::Window::HandleMessage(msg, wp, lp);
  }
}

}  // namespace pkw
