#include "main_dlg.h"

#include <commctrl.h>

#include "dialog_ids.h"
#include "job.h"
#include "settings_store.h"
#include "test_via_msg.h"
#include "win32/application.h"
#include "win32/thread.h"

namespace tvdraft {


namespace {
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr int kClientWidth = 224;
constexpr int kClientHeight = 210;

std::string WindowText(HWND h) {
  int n = GetWindowTextLengthA(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string ComboText(HWND combo, int index) {
  LRESULT n = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
  if (n == CB_ERR) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

int ComboSelection(HWND combo) { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }
}  // namespace

TMainDlg::TMainDlg() {
  icon_ = LoadIconA(winlib::Application::Instance(), MAKEINTRESOURCEA(IDI_TVDRAFT));
  RegisterClassOnce(TV_DIALOG_CLASS, icon_);

  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, IDM_SHUTDOWN, "&Shutdown");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&r, style, TRUE, WS_EX_DLGMODALFRAME);
  Create(TV_DIALOG_CLASS, TV_APP_TITLE, style, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, 191, 112, r.right - r.left,
         r.bottom - r.top, nullptr, menu);
  CreateControls();

  popup_.reset(CreatePopupMenu());
  AppendMenuA(popup_.get(), MF_STRING, IDM_PROPERTIES, "&Properties...");
  AppendMenuA(popup_.get(), MF_SEPARATOR, 0, nullptr);
  AppendMenuA(popup_.get(), MF_STRING, IDM_TRAY_SHUTDOWN, "&Shutdown");
  SetMenuDefaultItem(popup_.get(), IDM_PROPERTIES, FALSE);
}

void TMainDlg::FormCreate(const std::string& ownJob) {
  // First in the queue: nothing has served a job message yet.
  if (!ownJob.empty()) early_.Push(ownJob);
  FAllowClose = false;
  SetWindowTextA(hwnd(), winlib::Application::Title().c_str());
  std::string loadError;
  try {
    CancelBtnClick();  // Apply is still enabled here, so this loads without closing
  } catch (const std::exception& e) {
    loadError = e.what();  // the program keeps running with what loaded
  }
  CoolTrayIcon1 = std::make_unique<winlib::TrayIcon>(hwnd(), 1, kTrayMessage, icon_);
  CoolTrayIcon1->Add();  // refused without a desktop: the program runs on without it
  FPrintThread = std::make_unique<TPrintThread>(*this);
  while (std::optional<std::string> job = early_.Take()) FPrintThread->Enqueue(*job);
  // Shown only now: the box waits for a click, and jobs must not wait with it.
  if (!loadError.empty()) winlib::Application::ShowError(loadError);
}

TMainDlg::~TMainDlg() {
  // FormDestroy: the print thread finishes its job before the definitions go.
  if (FPrintThread) FPrintThread->Stop();
  FPrintThread.reset();
  entries_.clear();
  CoolTrayIcon1.reset();
  popup_.reset();
  font_.reset();
}

void TMainDlg::CreateControls() {
  HWND h = hwnd();
  font_.reset(CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif"));
  using winlib::CreateControl;
  // Creation order is the tab order; each label precedes the control its accelerator focuses.
  CreateControl(h, "STATIC", "&Printer", 0, 16, 13, 60, 13, IDC_LABEL_PRINTER, font_.get());
  Printers = CreateControl(h, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 16, 26, 192, 200,
                           IDC_PRINTERS, font_.get());
  CreateControl(h, "STATIC", "&Com Port", 0, 16, 52, 60, 13, IDC_LABEL_PORT, font_.get());
  Ports = CreateControl(h, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 16, 65, 80, 200, IDC_PORTS,
                        font_.get());
  for (const char* port : kPorts) SendMessageA(Ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
  ApplyBtn =
      CreateControl(h, "BUTTON", "Apply", BS_DEFPUSHBUTTON | WS_TABSTOP, 28, 160, 80, 24, IDC_APPLY, font_.get());
  CancelBtn =
      CreateControl(h, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 116, 160, 80, 24, IDC_CANCEL, font_.get());
  TestBtn = CreateControl(h, "BUTTON", "&Test", BS_PUSHBUTTON | WS_TABSTOP, 160, 65, 48, 20, IDC_TEST, font_.get());
  CreateControl(h, "STATIC", "&IP Address", 0, 16, 96, 80, 13, IDC_LABEL_IPADDRESS, font_.get());
  IPAddress = CreateControl(h, "EDIT", "IPAddress", ES_AUTOHSCROLL | WS_TABSTOP, 16, 112, 128, 21, IDC_IPADDRESS,
                            font_.get(), WS_EX_CLIENTEDGE);
  CreateControl(h, "STATIC", "P&ort", 0, 152, 96, 50, 13, IDC_LABEL_IPPORT, font_.get());
  IPPort = CreateControl(h, "EDIT", "IPPort", ES_AUTOHSCROLL | WS_TABSTOP, 152, 112, 56, 21, IDC_IPPORT, font_.get(),
                         WS_EX_CLIENTEDGE);
  winlib::Application::SetDialogWindow(h);
}

LRESULT TMainDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (CoolTrayIcon1) CoolTrayIcon1->OnMessage(msg);
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case IDC_APPLY:
          if (code == BN_CLICKED && ApplyEnabled()) ApplyBtnClick();
          return 0;
        case IDC_CANCEL:
          if (code == BN_CLICKED) CancelBtnClick();
          return 0;
        case IDC_TEST:
          if (code == BN_CLICKED) TestBtnClick();
          return 0;
        case IDC_PRINTERS:
        case IDC_PORTS:
          if (code == CBN_SELCHANGE) PrintersChange();
          return 0;
        case IDC_IPADDRESS:
        case IDC_IPPORT:
          if (code == EN_CHANGE) PrintersChange();
          return 0;
        case IDM_SHUTDOWN:
        case IDM_TRAY_SHUTDOWN:
          Shutdown1Click();
          return 0;
        case IDM_PROPERTIES:
          Properties1Click();
          return 0;
      }
      break;
    }
    case DM_GETDEFID:
      return MAKELRESULT(IDC_APPLY, DC_HASDEFID);
    case WM_CLOSE:
      FormCloseQuery();
      return 0;
    case WM_QUERYENDSESSION:
      return 1;
    case WM_ENDSESSION:
      FAllowClose = true;
      if (wp) EndSession();
      return 0;
    case WM_COPYDATA:
      return HandleCopyData(wp, lp);
    case kTrayMessage:
      switch (static_cast<UINT>(lp)) {
        case WM_LBUTTONDBLCLK:
          ShowMainDlg();  // CoolTrayIcon1DblClick
          break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
          ShowTrayMenu();
          break;
      }
      return 0;
  }
  return Window::HandleMessage(msg, wp, lp);
}

LRESULT TMainDlg::HandleCopyData(WPARAM /*wp*/, LPARAM lp) {
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
  if (!cds || cds->dwData != kJobMessageId) return kJobRefused;
  // It would never print: the sender waits for this instance to end and prints the job itself.
  if (winlib::Application::Terminated()) return kJobInstanceEnding;
  std::string job = JobTextFromData(cds->lpData, cds->cbData);
  // Before the print thread runs, FormCreate hands it the jobs taken meanwhile. Behind a
  // shutdown job a job would never print: its sender is told so, and prints it itself.
  const bool queued = FPrintThread ? FPrintThread->Enqueue(job) : early_.Push(std::move(job));
  return queued ? kJobTaken : kJobInstanceEnding;
}

void TMainDlg::ShowTrayMenu() {
  POINT pt;
  GetCursorPos(&pt);
  SetForegroundWindow(hwnd());  // so the menu closes when the user clicks elsewhere
  TrackPopupMenu(popup_.get(), TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd(), nullptr);
  PostMessageA(hwnd(), WM_NULL, 0, 0);
}

void TMainDlg::FormCloseQuery() {
  if (FAllowClose) {
    // The main form closing ends the program.
    winlib::Application::Terminate();
  } else {
    Hide();
  }
}

void TMainDlg::EndSession() {
  // Windows may end this process as soon as the message is answered: the program ends here,
  // once the job being printed has completed or had its bound. Queued jobs are dropped.
  winlib::Application::Terminate();
  if (FPrintThread) FPrintThread->Stop(kLogOffJobBoundMs);
}

void TMainDlg::PrintersChange() {
  EnableWindow(ApplyBtn, TRUE);
  int sel = ComboSelection(Printers);
  if (sel < 0) return;
  if (ComboText(Printers, sel).rfind(kWinPrefix, 0) == 0) {
    SendMessageA(Ports, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kWinPort));
    EnableWindow(Ports, FALSE);
  } else {
    EnableWindow(Ports, TRUE);
  }
  const bool tcp = SelectedPort() == kTcpPort;
  EnableWindow(IPAddress, tcp);
  EnableWindow(IPPort, tcp);
}

std::string TMainDlg::SelectedPort() const {
  int sel = ComboSelection(Ports);
  return sel < 0 ? std::string() : ComboText(Ports, sel);
}

void TMainDlg::CancelBtnClick() {
  if (!ApplyEnabled()) FormCloseQuery();  // nothing pending: Cancel only hides the dialog
  EnableWindow(ApplyBtn, FALSE);
  LoadedSettings loaded = LoadAllSettings();

  SendMessageA(Printers, CB_RESETCONTENT, 0, 0);
  entries_ = std::move(loaded.Entries);
  for (const auto& e : entries_) SendMessageA(Printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.Text.c_str()));
  SendMessageA(Printers, CB_SETCURSEL, static_cast<WPARAM>(loaded.Selected), 0);
  SendMessageA(Ports, CB_SETCURSEL, static_cast<WPARAM>(loaded.SelectedPort), 0);
  SetWindowTextA(IPAddress, loaded.IPAddress.c_str());
  SetWindowTextA(IPPort, loaded.IPPort.c_str());
  PrintersChange();
  EnableWindow(ApplyBtn, FALSE);
}

void TMainDlg::ApplyBtnClick() {
  try {
    int sel = ComboSelection(Printers);
    std::string port = SelectedPort();
    if (sel < 0 || port.empty()) throw std::runtime_error("nothing selected");
    WriteStoredSettings(ComboText(Printers, sel), port, WindowText(IPAddress), WindowText(IPPort));
    EnableWindow(ApplyBtn, FALSE);
  } catch (const std::exception&) {
    MessageBoxA(hwnd(), kApplyErrorText, winlib::Application::Title().c_str(), MB_OK | MB_ICONWARNING);
  }
}

void TMainDlg::TestBtnClick() {
  TTestViaMsg::Send(AppDir() + "\\TvDraft.dft" + std::string(1, '\0'));
  // Shown at once: the test draft prints on the print thread like any other job.
  MessageBoxA(hwnd(), "Test draft complete.", winlib::Application::Title().c_str(), MB_OK);
}

void TMainDlg::Properties1Click() { ShowMainDlg(); }

void TMainDlg::Shutdown1Click() {
  FAllowClose = true;
  SendMessageA(hwnd(), WM_CLOSE, 0, 0);
}

void TMainDlg::ShowMainDlg() { Show(); }

void TMainDlg::ShutdownMainDlg() { Shutdown1Click(); }

JobSettings TMainDlg::TakeSnapshot() const {
  JobSettings s;
  int sel = ComboSelection(Printers);
  if (sel >= 0 && static_cast<size_t>(sel) < entries_.size()) {
    s.EntryText = entries_[static_cast<size_t>(sel)].Text;
    s.Config = entries_[static_cast<size_t>(sel)].Config;
  }
  std::string port = SelectedPort();
  if (!port.empty()) s.Port = port;
  s.IPAddress = WindowText(IPAddress);
  s.IPPort = WindowText(IPPort);
  return s;
}

void TMainDlg::PrintDraft(const std::string& path, const JobStop& stop) {
  JobSettings settings;
  winlib::RunOnMainThread([&] { settings = TakeSnapshot(); });
  PrintDraftFile(path, settings, stop);
}

}  // namespace tvdraft
