/*
 * Runs the setup's designer pages on Win32. Win32FormSystem answers the exchange's requests to the
 * system: files, disk space, folders, drives, sound, programs and shell opens. DialogRuntime keeps
 * the loaded pages by upper-cased key, each Entry holding a Page and, once needed, its PageWindow.
 * Pages are loaded, filled, shown modally or not, hidden and freed through its methods, and their
 * windows are built only when first needed. previous_, deferred_, activeWindow_ and the last
 * position and size carry over from one shown page to the next, and the tray state can hold back a
 * page until it is restored.
 */
#include "forms/windows/dialog_runtime_win.h"

#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

#include "forms/exchange/dialog_rules.h"
#include "forms/model/form_look.h"
#include "core/path_text.h"
#include "core/engine_state.h"
#include "core/int_text.h"
#include "core/variables.h"
#include "messages/messages.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"
#include "win32/handle.h"
#include "portable/runtime_error.h"
#include "win32/system_library.h"

namespace pkw::forms {

namespace {

std::string CurrentFolder() {
  // The buffer is one byte beyond MAX_PATH. A return at or above the buffer's size means the path
  // did not fit, and it gives an empty string.
  char folder[MAX_PATH + 1] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string();
}

// Dispatches whatever is queued without waiting, so window changes just made are processed before
// the caller goes on.
void PumpPending() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // A quit taken off the queue here is posted again, so the loop that owns it still sees it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

// ---- The system on Win32 ----

std::optional<std::string> Win32FormSystem::ReadFile(std::string_view path) { return ReadFileBytes(std::string(path)); }

int64_t Win32FormSystem::FreeBytes(std::string_view path) {
  ULARGE_INTEGER available{};
  // Only the root is passed: for C:\Program Files the query asks about C:\. Failure gives -1.
  if (!GetDiskFreeSpaceExA(std::string(path.substr(0, 3)).c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<int64_t>(available.QuadPart);
}

bool Win32FormSystem::ConfirmCancel(std::string_view text, std::string_view caption) {
  // MB_DEFBUTTON2 makes No the default, so Enter does not cancel.
  return MessageBoxA(owner, std::string(text).c_str(), std::string(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::optional<std::string> Win32FormSystem::BrowseForFolder() {
  BROWSEINFOA info{};
  info.hwndOwner = owner;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
  if (!list) return std::nullopt;
  char path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListA(list, path);
  CoTaskMemFree(list);
  // A cancelled browse gives nullopt; a chosen item with no file-system path gives an empty
  // string.
  return ok ? std::optional<std::string>(path) : std::optional<std::string>(std::string());
}

std::vector<std::string> Win32FormSystem::ListFolders(std::string_view folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  const winlib::unique_find find(FindFirstFileA((IncludeBackslash(folder) + "*").c_str(), &d));
  if (!find) return names;
  do
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::string(d.cFileName) != "." &&
        std::string(d.cFileName) != "..")
      names.emplace_back(d.cFileName);
  while (FindNextFileA(find.get(), &d));
  // Sorted so that the list does not depend on the order the search returns.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Win32FormSystem::Drives() {
  std::vector<std::string> drives;
  const DWORD mask = GetLogicalDrives();
  for (int k = 0; k < 26; ++k)
    if (mask & (1u << k)) drives.emplace_back(1, static_cast<char>('A' + k));
  return drives;
}

// winmm is bound at the first sound: a static import would load it into every run.
void Win32FormSystem::PlaySoundFile(std::string_view path) {
  // Looked up once. When the lookup fails, play is null and every sound is skipped.
  static const auto play = winlib::SystemProc<decltype(&::sndPlaySoundA)>("winmm.dll", "sndPlaySoundA");
  if (play) play(std::string(path).c_str(), SND_ASYNC);
}

void Win32FormSystem::RunProgram(std::string_view commandLine) { WinExec(std::string(commandLine).c_str(), SW_SHOW); }

void Win32FormSystem::ShellOpen(std::string_view target) {
  ShellExecuteA(owner, nullptr, std::string(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// ---- The runtime ----

DialogRuntime::DialogRuntime(EngineState& state, IFiles& files, Options options)
    : options_(std::move(options)), exchange_(shared_, system_, files, state) {
  shared_.supportDir = IncludeBackslash(options_.supportDir);
  // Captures state by reference and reads the translations at call time, so the state must outlive
  // the runtime.
  shared_.translation = [&state](std::string_view formKey, std::string_view control) {
    return LookupTranslatedDialogText(state.translations, formKey, control);
  };
  UseDialogRules(shared_, exchange_, options_.log);
  pool_ = std::make_unique<TImageListPool>(
      state.messages, TImageListPool::Options{options_.watchdogPeriodMs, [this] { RestoreFromTray(); }, options_.log});
  Follow();
  // No system box for drives without media; the modes the program set stay.
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS);
}

DialogRuntime::~DialogRuntime() { FreeDialogs(); }

void DialogRuntime::Follow() {
  // The options are asked again on each call, so a change made between pages takes effect at the
  // next fill, show or load.
  shared_.silent = options_.silent && options_.silent();
  shared_.language = options_.language ? options_.language() : std::string();
}

DialogRuntime::Entry* DialogRuntime::Find(std::string_view key) {
  auto it = dialogs_.find(winlib::AsciiUpperCase(key));
  // LoadDialog creates the slot before reading the files, so a failed load leaves an entry with no
  // page, which counts as absent.
  return it == dialogs_.end() || !it->second.page ? nullptr : &it->second;
}

Page* DialogRuntime::FindDialog(std::string_view key) {
  Entry* e = Find(key);
  return e ? e->page.get() : nullptr;
}

PageWindow* DialogRuntime::FindWindow(std::string_view key) {
  Entry* e = Find(key);
  return e ? &WindowOf(*e) : nullptr;
}

void DialogRuntime::LoadDialog(std::string_view key, const std::string& designerFile) {
  Entry& slot = dialogs_[winlib::AsciiUpperCase(key)];
  // Reloading a key keeps the same Entry in the map. The popup node, previous_ and deferred_ still
  // point at it and its old page or window, so they are cleared before the window and page go.
  if (slot.page) {
    pool_->ClearPopupNode();
    if (previous_ == &slot) previous_ = nullptr;
    if (deferred_ == &slot) deferred_ = nullptr;
    slot.window.reset();
    slot.page.reset();
    // Messages for the destroyed windows are handled before the new page is read.
    PumpPending();
  }
  const std::optional<std::string> bytes = ReadFileBytes(designerFile);
  // Both the designer file and its .pkwf rules file must exist, and the message names the missing
  // one.
  if (!bytes)
    throw winlib::RuntimeError("Cannot open file \"" + designerFile + "\". The system cannot find the file specified");
  const std::optional<std::string> rules = ReadFileBytes(designerFile + ".pkwf");
  if (!rules)
    throw winlib::RuntimeError("Cannot open file \"" + designerFile +
                               ".pkwf\". The system cannot find the file specified");
  auto page = std::make_unique<Page>();
  page->model = LoadFormModel(*bytes, designerFile);
  int dpi = options_.screenDpi;
  // A screen DPI of 0 or less in the options means the screen's own, read as LOGPIXELSY.
  if (dpi <= 0) {
    const HDC screen = GetDC(nullptr);
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  ScaleToScreen(page->model, dpi);
  page->rules = *rules;
  slot.key = std::string(key);
  slot.page = std::move(page);
  // Building a page's windows costs more than reading its file: a page gets them when it is
  // first filled or shown. While no page has them, the one loaded gets them at once: a page
  // timer keeps the progress refresh going from the start, as every loaded page's would. A
  // silent run shows no page and pumps no timer while it waits: it gets no window.
  Follow();
  if (!shared_.silent &&
      std::none_of(dialogs_.begin(), dialogs_.end(), [](const auto& d) { return d.second.window != nullptr; }))
    WindowOf(slot);
}

PageWindow& DialogRuntime::WindowOf(Entry& e) {
  if (e.window) return *e.window;
  auto window = std::make_unique<PageWindow>(*e.page, exchange_, shared_);
  window->onTimer = [this] {
    // The page timer refreshes progress from the QARN variables only while the worker is busy.
    if (shared_.workerBusy) Refresh("$QARN$", true, 0, 0, 0);
  };
  window->UseFeatureImages([this] { return pool_->ImageList(); });
  window->onMinimize = [this] { Minimized(); };
  window->onCloseRefused = [this] { CloseRefused(); };
  // The key and the page pointer are copied into the lambda. CanOpenFeaturePopup checks the node
  // first, and SetFeaturePopupNode looks the entry up again by key.
  window->onFeaturePopup = [this, k = e.key, page = e.page.get()](int tree, std::vector<int> node, POINT screen) {
    if (!CanOpenFeaturePopup(exchange_.state(), *page, tree, node)) return;
    SetFeaturePopupNode(k, tree, std::move(node));
    pool_->OpenPopup(screen);
  };
  e.window = std::move(window);
  return *e.window;
}

void DialogRuntime::FillDialogFromVariables(std::string_view key) {
  Follow();
  // A silent run builds no window and fills nothing.
  if (shared_.silent) return;
  Entry* e = Find(key);
  if (!e) return;
  PageWindow& window = WindowOf(*e);
  // Boxes the system opens while the page is filled are owned by this page's window.
  system_.owner = window.hwnd();
  exchange_.Fill(*e->page);
  window.Push();
}

void DialogRuntime::DetachDialog(std::string_view key) {
  if (shared_.silent) return;
  Entry* e = Find(key);
  if (!e) return;
  PageWindow& window = WindowOf(*e);
  // Remembered so that showing another page, or hiding any, also hides this window.
  detachedHandle_ = window.hwnd();
  exchange_.Detach(*e->page);
  window.Push();
}

void DialogRuntime::ShowOrDefer(Entry& e) {
  // While the wizard is in the tray, the page is only remembered; SetMinimizedToTray(false) or
  // RestoreFromTray shows it later.
  if (minimizedToTray_) {
    deferred_ = &e;
    return;
  }
  deferred_ = nullptr;
  PageWindow& window = WindowOf(e);
  ShowWindow(window.hwnd(), SW_SHOW);
  SetForegroundWindow(window.hwnd());
  SetFocus(window.hwnd());
  activeWindow_ = window.hwnd();
  PumpPending();
  // What the controls did on their own while the page came up (a check-box tree clears its
  // marks) is drawn from the model again.
  window.Push();
}

void DialogRuntime::SetMinimizedToTray(bool minimized) {
  minimizedToTray_ = minimized;
  if (!minimized && deferred_) ShowOrDefer(*deferred_);
}

void DialogRuntime::SetFeaturePopupNode(std::string_view key, int tree, std::vector<int> node) {
  Entry* e = Find(key);
  if (!e) return;
  PageWindow* w = &WindowOf(*e);
  // The node's callback pushes this page's window again after the popup changes the model.
  // LoadDialog and FreeDialogs clear the node before the window it captures goes.
  pool_->SetPopupNode({e->page.get(), &exchange_, tree, std::move(node), [w] { w->Push(); }});
}

// A page minimised by its own button: with the tray icon on show the wizard goes to the tray
// (the page on screen hidden); the icon's click brings it back.
void DialogRuntime::Minimized() {
  // Without the tray icon, the minimise is left to the system.
  if (!TrayIconShown()) return;
  if (activeWindow_) ShowWindow(activeWindow_, SW_HIDE);
  minimizedToTray_ = true;
}

void DialogRuntime::CloseRefused() {
  // With the tray icon shown, the full restore from the tray runs. Otherwise the active page is
  // shown, raised and restored from minimised.
  if (TrayIconShown()) return RestoreFromTray();
  if (!activeWindow_) return;
  ShowWindow(activeWindow_, SW_SHOW);
  BringWindowToTop(activeWindow_);
  SendMessageA(activeWindow_, WM_SYSCOMMAND, SC_RESTORE, 0);
  SetForegroundWindow(activeWindow_);
}

void DialogRuntime::RestoreFromTray() {
  if (minimizedToTray_) {
    minimizedToTray_ = false;
    // A page asked for while in the tray comes up now.
    if (deferred_) ShowOrDefer(*deferred_);
    if (activeWindow_) {
      ShowWindow(activeWindow_, SW_SHOW);
      BringWindowToTop(activeWindow_);
      SendMessageA(activeWindow_, WM_SYSCOMMAND, SC_RESTORE, 0);
      SetForegroundWindow(activeWindow_);
    }
  } else if (activeWindow_) {
    ShowWindow(activeWindow_, SW_SHOW);
    BringWindowToTop(activeWindow_);
    SetForegroundWindow(activeWindow_);
  }
}

std::uintptr_t DialogRuntime::ShowDialogWindow(std::string_view key, std::string_view, bool modal,
                                               std::string& control) {
  Follow();
  shared_.cancelFlag = false;
  // The support folder is current while the page is up: its pictures, links and programs are
  // found relative to it.
  const std::string previousFolder = CurrentFolder();
  SetCurrentDirectoryA(shared_.supportDir.c_str());
  // Restored on every way out, including the silent return and the throw below.
  const winlib::ScopeExit restoreFolder([&previousFolder] { SetCurrentDirectoryA(previousFolder.c_str()); });
  currentKey_ = key;
  control.clear();
  // A silent run answers Next at once and shows nothing.
  if (shared_.silent) return kDialogNext;
  Entry* e = Find(key);
  if (!e) throw winlib::RuntimeError("Dialog " + std::string(key) + " is not loaded");
  Page& page = *e->page;
  PageWindow& window = WindowOf(*e);
  FormComponent& form = page.model.form;
  // The page is centred when its designed size differs from the last centred one. Otherwise it
  // takes the last page's position: after a 400 x 300 page, the next 400 x 300 page opens where
  // the user left the first.
  if (!sizeChanged_ && (form.width != lastWidth_ || form.height != lastHeight_)) sizeChanged_ = true;
  // Placed once so the window's outer size, frame included, can be measured for centring, and
  // placed again below at the chosen position.
  window.Place();
  if (sizeChanged_) {
    RECT r;
    GetWindowRect(window.hwnd(), &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    form.left = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    form.top = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    lastWidth_ = form.width;
    lastHeight_ = form.height;
  } else {
    form.left = lastLeft_;
    form.top = lastTop_;
  }
  window.Place();
  sizeChanged_ = false;
  shared_.cancelFlag = false;
  // -1 marks a modal page still open, and the loop below runs until a page event sets another
  // code.
  if (modal) page.resultCode = -1;
  page.hiddenByProgram = false;
  exchange_.PageShown(page);
  system_.owner = window.hwnd();
  // Shown before the previous page is hidden, so the screen always has a page up. It is shown
  // again after the hide, taking focus and pushing the model once more.
  ShowOrDefer(*e);
  if (previous_ && previous_ != e) {
    previous_->page->hiddenByProgram = true;
    ShowWindow(previous_->window->hwnd(), SW_HIDE);
    // The detached window is hidden too, unless it is this page's own.
    if (detachedHandle_ && detachedHandle_ != window.hwnd()) ShowWindow(detachedHandle_, SW_HIDE);
    PumpPending();
  }
  previous_ = e;
  previousHandle_ = window.hwnd();
  ShowOrDefer(*e);

  std::uintptr_t result;
  if (modal) {
    MSG msg;
    while (page.resultCode == -1) {
      const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      // GetMessage returns 0 for WM_QUIT and -1 on error, and both end the page as a cancel.
      if (got <= 0) {
        // The program is asked to quit: the wizard ends as a cancel.
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
        page.resultCode = kDialogCancel;
        break;
      }
      // The dialog keys reach the page through its message hook (page_window_win.cpp).
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    result = static_cast<std::uintptr_t>(page.resultCode);
    // For kDialogControl, the name the page left in resultText is handed back.
    if (page.resultCode == kDialogControl) control = page.resultText;
    currentKey_.clear();
  } else {
    // A modeless page returns its window handle and keeps currentKey_, so progress refreshes still
    // reach it.
    result = reinterpret_cast<std::uintptr_t>(window.hwnd());
  }
  RECT r;
  GetWindowRect(window.hwnd(), &r);
  // The position is saved for the next page of the same size.
  lastLeft_ = r.left;
  lastTop_ = r.top;
  return result;
}

void DialogRuntime::HideEntry(Entry& e) {
  e.page->hiddenByProgram = true;
  if (e.window) ShowWindow(e.window->hwnd(), SW_HIDE);
  activeWindow_ = nullptr;
  // The last shown window and the detached window are hidden too, whichever page is named.
  if (previousHandle_) ShowWindow(previousHandle_, SW_HIDE);
  if (detachedHandle_) ShowWindow(detachedHandle_, SW_HIDE);
  PumpPending();
  if (previous_ == &e) {
    previous_ = nullptr;
    previousHandle_ = nullptr;
  }
  // A page never shown has no window yet: its designed place.
  RECT r{e.page->model.form.left, e.page->model.form.top, 0, 0};
  if (e.window) GetWindowRect(e.window->hwnd(), &r);
  lastLeft_ = r.left;
  lastTop_ = r.top;
}

void DialogRuntime::HideDialog(std::string_view key) {
  // Hides the page being shown as well as the one named, then clears the current key so refreshes
  // no longer reach either.
  if (Entry* current = currentKey_.empty() ? nullptr : Find(currentKey_)) HideEntry(*current);
  if (Entry* e = Find(key)) HideEntry(*e);
  currentKey_.clear();
}

void DialogRuntime::FreeDialogs() {
  // The popup node holds page and window pointers, so it is cleared before the entries go.
  if (pool_) pool_->ClearPopupNode();
  previous_ = nullptr;
  deferred_ = nullptr;
  // Clearing the map destroys every page and window.
  dialogs_.clear();
  shared_.texts.Clear();
  activeWindow_ = nullptr;
  currentKey_.clear();
}

void DialogRuntime::SetProgressVariables(std::string_view textIn, int64_t positionIn, int64_t maxIn, int64_t minIn) {
  std::string text(textIn);
  int64_t position = positionIn, max = maxIn, min = minIn;
  // $QARN$ republishes the values saved in the QARN variables in place of the arguments.
  if (text == "$QARN$") {
    text = GetVariable(exchange_.state(), "QARN_thProgressText");
    position = StrToInt64(GetVariable(exchange_.state(), "QARN_thProgress"));
    max = StrToInt64(GetVariable(exchange_.state(), "QARN_thMax"));
    min = StrToInt64(GetVariable(exchange_.state(), "QARN_thMin"));
  }
  // A position of -1 leaves the saved range and position as they were, and $IGNORE$ below does the
  // same for the text.
  if (position != -1) {
    DefineVariable(exchange_.state(), "QARN_thMax", std::to_string(max), "Progress");
    DefineVariable(exchange_.state(), "QARN_thMin", std::to_string(min), "Progress");
    DefineVariable(exchange_.state(), "QARN_thProgress", std::to_string(position), "Progress");
  }
  if (text != "$IGNORE$") DefineVariable(exchange_.state(), "QARN_thProgressText", text, "Progress");
}

void DialogRuntime::RefreshDialogProgress(std::string_view text, int64_t position, int64_t max, int64_t min) {
  Refresh(text, false, position, max, min);
}

void DialogRuntime::Refresh(std::string_view text, bool publishCancel, int64_t position, int64_t max, int64_t min) {
  Entry* e = currentKey_.empty() ? nullptr : Find(currentKey_);
  // With no current page the exchange gets null, and a window is pushed only when the page has
  // one.
  exchange_.RefreshProgress(e ? e->page.get() : nullptr, text, publishCancel, position, max, min);
  if (e && e->window) e->window->Push();
}

}  // namespace pkw::forms
