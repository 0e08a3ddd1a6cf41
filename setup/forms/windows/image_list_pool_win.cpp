/*
 * A hidden helper window and the shared resources attached to it, each made on first request. hwnd
 * registers the class once and creates the window with this object as its creation parameter.
 * ImageList draws six 16-pixel glyphs, and Popup builds the feature menu from the same bitmaps.
 * Proc finds the object through the window's user data and routes menu commands to PopupCommand,
 * tray mouse messages to TrayClick and TrayDblClick, and timer ids 1 to 3 to WatchdogTick, one
 * timer per media thread slot.
 */
#include "forms/windows/image_list_pool_win.h"

#include <string>

#include "core/message_state.h"
#include "portable/runtime_error.h"

namespace pkw::forms {

namespace {

constexpr int kImageSize = 16;
constexpr UINT_PTR kFirstWatchdogTimer = 1;  // x extraction, y download, z media copy

// The slot is the media thread's value and indexes three names, so it must be below 3, like the
// watchdog slots.
const char* ThreadName(size_t slot) {
  static const char* const names[] = {"extraction", "download", "media copy"};
  return names[slot];
}

// The pictures, drawn rather than shipped: a feature not installed (a red cross on a white
// box), installed (a drive in the system colours), and the menu's four.
enum class Glyph { Cross, Drive, DriveWithChildren };

HBITMAP DrawGlyph(Glyph glyph) {
  // The bitmap is made compatible with the screen rather than the memory DC, which would give a
  // monochrome bitmap. It is selected out again before returning so the image list and the menu
  // can use it.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kImageSize, kImageSize);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, kImageSize, kImageSize};
  // Every glyph starts on the window colour, so the cross is drawn with no box of its own.
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  RECT box{2, 4, 14, 12};
  HBRUSH frame = GetSysColorBrush(COLOR_BTNSHADOW);
  if (glyph == Glyph::Cross) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(200, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 4, 4, nullptr);
    LineTo(dc, 12, 12);
    MoveToEx(dc, 12, 4, nullptr);
    LineTo(dc, 4, 12);
    SelectObject(dc, oldPen);
    // The pen is selected out before it is deleted, because a GDI object still selected into a DC
    // must not be deleted.
    DeleteObject(pen);
  } else {
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &box, frame);
    RECT light{10, 9, 12, 10};
    FillRect(dc, &light, GetSysColorBrush(COLOR_HIGHLIGHT));
    // The variant with children adds a second framed bar below the drive, from (5,13) to (15,15).
    if (glyph == Glyph::DriveWithChildren) {
      RECT under{5, 13, 15, 15};
      FillRect(dc, &under, GetSysColorBrush(COLOR_BTNFACE));
      FrameRect(dc, &under, frame);
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

}  // namespace

TImageListPool::TImageListPool(const MessageState& messages, Options options)
    : messages_(messages), options_(std::move(options)) {}

HWND TImageListPool::hwnd() {
  if (hwnd_) return hwnd_;
  // The class is registered once per process however many pools are made. A failed registration
  // shows up as the CreateWindowExA failure below.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kImageListPoolClass;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  // A top-level window that is never shown (a message-only window cannot own a popup menu).
  hwnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, kImageListPoolClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandleA(nullptr), this);
  if (!hwnd_)
    throw winlib::RuntimeError("Error creating the helper form (error " + std::to_string(GetLastError()) + ")");
  return hwnd_;
}

HIMAGELIST TImageListPool::ImageList() {
  if (!imagesBuilt_) {
    // The flag is set before building, so a failed ImageList_Create is not retried and later calls
    // return null.
    imagesBuilt_ = true;
    hwnd();  // the pictures come with the form that holds them
    BuildImages();
  }
  return imageList_;
}

HMENU TImageListPool::Popup() {
  if (!popup_) {
    ImageList();  // the menu shows the same pictures
    BuildPopup();
  }
  return popup_;
}

TImageListPool::~TImageListPool() {
  if (hwnd_) {
    // Timers are killed and the user data is cleared before DestroyWindow, so messages sent during
    // destruction go to DefWindowProcA and not to this object.
    for (UINT_PTR k = 0; k < watched_.size(); ++k) KillTimer(hwnd_, kFirstWatchdogTimer + k);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (popup_) DestroyMenu(popup_);
  if (imageList_) ImageList_Destroy(imageList_);
}

void TImageListPool::BuildImages() {
  // The list has room for six images. When it cannot be made, the bitmaps are still drawn for the
  // menu.
  imageList_ = ImageList_Create(kImageSize, kImageSize, ILC_COLOR24, 6, 0);
  // 0 not installed, 1 installed, 2 and 3 unavailable, 4 this feature, 5 with its children.
  for (Glyph g : {Glyph::Cross, Glyph::Drive, Glyph::Cross, Glyph::Cross, Glyph::Drive, Glyph::DriveWithChildren}) {
    HBITMAP b = DrawGlyph(g);
    if (imageList_) ImageList_Add(imageList_, b, nullptr);
    // The bitmaps stay owned here for the pool's life because the menu items hold their handles.
    // Their order matches the image indexes, so picture 4 is the plain drive.
    menuBitmaps_.emplace_back(b);  // the menu shows the same pictures
  }
}

void TImageListPool::BuildPopup() {
  popup_ = CreatePopupMenu();
  struct Item {
    UINT id;
    int message;
    int picture;
  };
  // The two "Do not install" items are designed invisible: their handlers stay reachable by
  // command, the menu does not show them.
  const Item items[] = {{InstallComponentOnly1, kMessageFeatureInstallOnly, 4},
                        {InstallComponentwithSubComponents1, kMessageFeatureInstallWithSubFeatures, 5},
                        {3, 0, -1},
                        {Entirefeaturewillbeunavailable1, kMessageFeatureUnavailable, 2}};
  // The position counts every inserted item, separator included, so items appear in table order.
  // The separator's picture of -1 is never read.
  UINT position = 0;
  for (const Item& item : items) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    // A zero message marks the separator, whose id of 3 is not given to the menu.
    if (item.message == 0) {
      info.fMask = MIIM_FTYPE;
      info.fType = MFT_SEPARATOR;
    } else {
      // The caption string lives until InsertMenuItemA returns within this branch.
      const std::string caption = messages_.Text(item.message);
      info.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
      info.wID = item.id;
      info.dwTypeData = const_cast<char*>(caption.c_str());
      info.hbmpItem = menuBitmaps_[static_cast<size_t>(item.picture)].get();
      InsertMenuItemA(popup_, position++, TRUE, &info);
      continue;
    }
    InsertMenuItemA(popup_, position++, TRUE, &info);
  }
}

void TImageListPool::SetPopupNode(PopupNode node) { popupNode_ = std::move(node); }

void TImageListPool::OpenPopup(POINT screen) {
  // The menu closes properly only when its owner is the foreground window.
  HMENU menu = Popup();
  SetForegroundWindow(hwnd_);
  // Without TPM_RETURNCMD the choice arrives later as WM_COMMAND with lParam 0, which Proc hands
  // to PopupCommand.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_, nullptr);
  // The posted WM_NULL makes the window process one more message after the menu returns,
  // completing the foreground step above.
  PostMessageA(hwnd_, WM_NULL, 0, 0);
}

void TImageListPool::PopupCommand(UINT item) {
  PopupNode& n = popupNode_;
  // Nothing happens until a feature tree has set a node with its page and exchange.
  if (!n.page || !n.exchange) return;
  FeaturePopupAction action;
  switch (item) {
    case InstallComponentOnly1:
      action = FeaturePopupAction::InstallOnly;
      break;
    case InstallComponentwithSubComponents1:
      action = FeaturePopupAction::InstallWithSubFeatures;
      break;
    // The visible "unavailable" item and the hidden command 6 take the same action.
    case Entirefeaturewillbeunavailable1:
    case DoNotInstallComponentorSubComponents1:
      action = FeaturePopupAction::DoNotInstallWithSubFeatures;
      break;
    case DoNotInstallComponentOnly1:
      action = FeaturePopupAction::DoNotInstallOnly;
      break;
    // Unknown ids, such as the separator's 3, are ignored and nothing is repainted.
    default:
      return;
  }
  RunFeaturePopup(*n.exchange, *n.page, n.tree, n.path, action);
  if (n.repaint) n.repaint();
}

void TImageListPool::TrayClick() {
  if (options_.restoreFromTray) options_.restoreFromTray();
}

void TImageListPool::TrayDblClick() { TrayClick(); }

void TImageListPool::EnableWatchdog(media::MediaThread thread, std::shared_ptr<media::MediaWorker> worker) {
  // Slot k uses timer id k + 1. Enabling a slot again replaces its worker and restarts its timer,
  // because SetTimer with an existing id resets that timer.
  const auto slot = static_cast<size_t>(thread);
  watched_[slot] = std::move(worker);
  // hwnd() makes the window if it does not exist yet, and may throw.
  SetTimer(hwnd(), kFirstWatchdogTimer + slot, options_.watchdogPeriodMs, nullptr);
}

void TImageListPool::DisableWatchdog(media::MediaThread thread) {
  const auto slot = static_cast<size_t>(thread);
  // Without a window no timer can exist, so only the worker is released.
  if (hwnd_) KillTimer(hwnd_, kFirstWatchdogTimer + slot);
  watched_[slot].reset();
}

bool TImageListPool::WatchdogEnabled(media::MediaThread thread) const {
  return watched_[static_cast<size_t>(thread)] != nullptr;
}

void TImageListPool::WatchdogTick(size_t slot) {
  // The watchdog fires once. Its timer is killed and its worker moved out first, so
  // WatchdogEnabled turns false even when Abandon reports false and nothing is logged.
  KillTimer(hwnd_, kFirstWatchdogTimer + slot);
  const std::shared_ptr<media::MediaWorker> worker = std::move(watched_[slot]);
  if (!worker || !worker->Abandon()) return;
  // The period is shown in whole seconds by integer division: 15000 ms gives 15, and 1500 ms gives
  // 1.
  if (options_.log)
    options_.log(std::string("The ") + ThreadName(slot) + " thread did not end " +
                 std::to_string(options_.watchdogPeriodMs / 1000) +
                 " s after the cancel: it is no longer waited for and ends on its own");
  if (abandoned_) abandoned_(static_cast<media::MediaThread>(slot));
}

LRESULT CALLBACK TImageListPool::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    // The pointer passed to CreateWindowExA is stored at WM_NCCREATE. Messages that arrive before
    // that, or after the destructor clears the data, get default handling.
    auto* self = static_cast<TImageListPool*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TImageListPool*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  if (!self) return DefWindowProcA(w, msg, wp, lp);
  switch (msg) {
    case WM_TIMER:
      // Only ids 1 to 3 are watchdogs; other timers fall through to DefWindowProcA.
      if (wp >= kFirstWatchdogTimer && wp < kFirstWatchdogTimer + self->watched_.size()) {
        self->WatchdogTick(wp - kFirstWatchdogTimer);
        return 0;
      }
      break;
    case WM_COMMAND:
      // Menu commands carry lParam 0, while control notifications carry the control's window and
      // are left to default handling.
      if (lp == 0) {
        self->PopupCommand(LOWORD(wp));
        return 0;
      }
      break;
    case kPoolTrayMessage:
      // lParam holds one mouse message, so a single tray message triggers at most one of these
      // calls.
      if (lp == WM_LBUTTONUP) self->TrayClick();
      if (lp == WM_LBUTTONDBLCLK) self->TrayDblClick();
      return 0;
    default:
      break;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace pkw::forms
