#pragma once
// The two windows of an interactive start: the splash picture ("setup.bmp" beside the setup)
// and the progress window TSetupInit that counts the dialogs while they load. The start-up has
// no message loop; both windows repaint when told to.
#include <windows.h>

#include <string>

#include "core/message_state.h"
#include "win32/handle.h"

namespace pkw {

// Where TSetupInit goes below a splash: half the splash's width plus 50 to the right of its
// left edge and 25 below it, pulled back so that it stays 25 pixels inside the screen's right
// edge and 45 above its bottom.
POINT SetupInitPosition(const RECT& splash, SIZE own, SIZE screen);

class TSetupSplash {
 public:
  // Borderless, as large as the picture, centred on the screen. Raises Exception when the
  // picture cannot be loaded.
  explicit TSetupSplash(const std::string& bitmapFile);
  ~TSetupSplash();
  TSetupSplash(const TSetupSplash&) = delete;
  TSetupSplash& operator=(const TSetupSplash&) = delete;

  void Show();
  void Repaint();
  RECT Bounds() const;

 private:
  winlib::unique_hbitmap bitmap_;  // declared first: it goes after the window showing it
  winlib::unique_hwnd window_;
};

class TSetupInit {
 public:
  // Its caption and text come from messages.
  explicit TSetupInit(const MessageState& messages);
  ~TSetupInit();
  TSetupInit(const TSetupInit&) = delete;
  TSetupInit& operator=(const TSetupInit&) = delete;

  void CenterOnScreen();
  void PlaceBelow(const TSetupSplash& splash);
  void Show();
  void Repaint();
  void SetProgress(int min, int max, int position);
  void StepProgress();
  HWND Handle() const { return window_.get(); }

 private:
  winlib::unique_hfont font_;  // declared first: it goes after the window using it
  winlib::unique_hwnd window_;
  HWND progress_ = nullptr;  // a child of window_
};

}  // namespace pkw
