#pragma once
// The helper form the pages share, a window that is never shown: the feature images, the
// feature popup menu and its actions, the tray icon's clicks (restoring the wizard), the place
// of the task scheduler component, and the three media watchdogs. The dialog runtime makes one
// when it starts and frees it with itself; its window is made once something needs it.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/message_state.h"
#include "forms/exchange/dialog_exchange.h"
#include "forms/exchange/feature_popup.h"
#include "seams/media_worker.h"
#include "win32/handle.h"

namespace pkw::forms {

inline constexpr char kImageListPoolClass[] = "TImageListPool";
// The tray icon's mouse events reach the helper form as this message, the mouse message in
// lParam (the tray icon's owner passes them on).
inline constexpr UINT kPoolTrayMessage = WM_APP + 1;
// A media thread that has not ended this long after the user cancelled is given up.
inline constexpr UINT kWatchdogPeriodMs = 15000;

// The menu items' command ids, in menu order (the separator N1 is 3).
enum PopupItem : UINT {
  InstallComponentOnly1 = 1,
  InstallComponentwithSubComponents1 = 2,
  Entirefeaturewillbeunavailable1 = 4,
  DoNotInstallComponentOnly1 = 5,
  DoNotInstallComponentorSubComponents1 = 6,
};

// The scheduled-task statements keep their scheduler here; it is not active until they
// create it.
class TaskSchedulerComponent;

class TImageListPool {
 public:
  struct Options {
    UINT watchdogPeriodMs = kWatchdogPeriodMs;
    // RestoreFromTray: the runtime brings the wizard back (a deferred page shown, restored
    // from the minimised state).
    std::function<void()> restoreFromTray;
    std::function<void(std::string_view)> log;
  };

  // The menu's captions come from messages, which must outlive the pool.
  TImageListPool(const MessageState& messages, Options options);
  ~TImageListPool();
  TImageListPool(const TImageListPool&) = delete;
  TImageListPool& operator=(const TImageListPool&) = delete;

  // The form, its pictures and its menu are made when first asked for: a silent run that
  // shows no page and opens no menu makes none of them. Raises runtime_error when the form
  // cannot be made.
  HWND hwnd();
  // Index 0 not installed, 1 installed, 2 to 5 the menu pictures; the feature trees' images
  // and state images.
  HIMAGELIST ImageList();
  HMENU Popup();

  // The node the popup menu acts on (PopupFeatureNode), set by the feature tree's handlers;
  // repaint redraws the tree afterwards.
  struct PopupNode {
    Page* page = nullptr;
    PageExchange* exchange = nullptr;
    int tree = -1;
    std::vector<int> path;
    std::function<void()> repaint;
  };
  void SetPopupNode(PopupNode node);
  void ClearPopupNode() { popupNode_ = PopupNode{}; }
  // Opens the menu at a screen point; the chosen item comes back as a command to this form.
  void OpenPopup(POINT screen);
  // A menu item chosen: its action on the popup node, the tree redrawn, the feature texts
  // refreshed.
  void PopupCommand(UINT item);

  void TrayClick();
  void TrayDblClick();

  // The watchdog of a media thread, enabled when the user cancels while the thread runs: when
  // the worker has not finished by the time the timer ticks, it is abandoned (its done flag
  // set, so the waiting loop ends), never killed. The timer disables itself on its tick.
  void EnableWatchdog(media::MediaThread thread, std::shared_ptr<media::MediaWorker> worker);
  // The watched worker ended in time (or the wait gave up on its own): the timer goes.
  void DisableWatchdog(media::MediaThread thread);
  bool WatchdogEnabled(media::MediaThread thread) const;
  // Told on the main thread when a watchdog has abandoned its worker; may be empty.
  void OnAbandoned(std::function<void(media::MediaThread)> abandoned) { abandoned_ = std::move(abandoned); }

  std::shared_ptr<TaskSchedulerComponent> TaskScheduler;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  void WatchdogTick(size_t slot);
  void BuildImages();
  void BuildPopup();

  const MessageState& messages_;
  Options options_;
  std::function<void(media::MediaThread)> abandoned_;
  HWND hwnd_ = nullptr;
  bool imagesBuilt_ = false;
  HIMAGELIST imageList_ = nullptr;
  std::vector<winlib::unique_hbitmap> menuBitmaps_;
  HMENU popup_ = nullptr;
  PopupNode popupNode_;
  std::array<std::shared_ptr<media::MediaWorker>, 3> watched_;
};

}  // namespace pkw::forms
