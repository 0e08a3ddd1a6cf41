#pragma once
// TSetLanguage: the small dialog that asks which language the setup should speak. Its texts
// are message-table entries 90 (caption), 91 (prompt), 81 (OK) and 82 (Cancel).
#include <windows.h>

#include <string_view>

#include "core/message_state.h"
#include "win32/window.h"

namespace pkw {

inline constexpr char kSetLanguageClass[] = "TSetLanguage";
inline constexpr int kModalResultOk = 1;
inline constexpr int kModalResultCancel = 2;

class TSetLanguage : public winlib::Window {
 public:
  static constexpr int kClientWidth = 241;
  static constexpr int kClientHeight = 127;

  // Creates the window hidden, with its controls; the icon that suits the Windows version is
  // shown.
  // Its texts come from messages, read when it is shown.
  explicit TSetLanguage(const MessageState& messages);

  void AddItem(std::string_view language);
  void SetItemIndex(int index);
  int ItemIndex() const;

  // Shows the dialog centred on the screen, owner disabled, until OK (kModalResultOk) or
  // Cancel, Esc or the close box (kModalResultCancel). A WM_QUIT met on the way is put back
  // and counts as Cancel.
  int ShowModal(HWND owner);

  HWND Label1 = nullptr;
  HWND Image1 = nullptr;
  HWND Image2 = nullptr;
  HWND LangCombo = nullptr;
  HWND BitBtn1 = nullptr;
  HWND BitBtn2 = nullptr;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void ApplyTexts();
  void EndModal(int result);
  const MessageState& messages_;
  int modalResult_ = 0;
};

}  // namespace pkw
