#include "forms/windows/picker_controls_win.h"

#include <commctrl.h>

#include "forms/windows/list_controls_win.h"
#include "forms/model/designed_values.h"
#include "forms/exchange/filter_combo.h"
#include "win32/system_library.h"

namespace pkw::forms {

int CommonAnimationId(std::string_view commonAvi) {
  struct Clip {
    std::string_view name;
    int id;
  };
  static constexpr Clip kClips[] = {{"aviFindFolder", 150}, {"aviFindFile", 151},     {"aviFindComputer", 152},
                                    {"aviCopyFiles", 160},  {"aviCopyFile", 161},     {"aviRecycleFile", 162},
                                    {"aviEmptyRecycle", 163}, {"aviDeleteFile", 164}};
  for (const Clip& c : kClips)
    if (SameName(c.name, commonAvi)) return c.id;
  return 0;
}

// A common animation from the shell's library, else the file (from the support folder unless
// its path is whole); opened again when either changes and played from the start at every
// fill. A clip that cannot be opened leaves the control empty.
void PushAnimate(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  const int common = CommonAnimationId(DesignedText(c, "CommonAVI"));
  const std::string shown = std::to_string(common) + '|' + c.fileName + '|' + std::to_string(c.starts);
  if (control.shown == shown) return;
  const bool reopen = control.shown.substr(0, control.shown.rfind('|')) != shown.substr(0, shown.rfind('|'));
  control.shown = shown;
  bool open = !reopen;
  if (reopen && common) {
    // Kept loaded for the process: the control reads the clip from the library while it plays.
    static const HMODULE shell = winlib::LoadSystemLibrary("shell32.dll");
    open = shell && SendMessageA(control.hwnd, ACM_OPENA, reinterpret_cast<WPARAM>(shell),
                                 reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(common)));
  } else if (reopen && !c.fileName.empty()) {
    const bool relative = c.fileName.find(':') == std::string::npos && c.fileName.rfind("\\", 0) != 0;
    const std::string path = relative ? page.shared().supportDir + c.fileName : c.fileName;
    open = SendMessageA(control.hwnd, ACM_OPENA, 0, reinterpret_cast<LPARAM>(path.c_str())) != 0;
  } else if (reopen) {
    open = false;
  }
  if (open) SendMessageA(control.hwnd, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
}

bool PullFilterComboBox(PageWindow& page, PageControl& control, int code) {
  const bool ran = PullComboBox(page, control, code);
  if (code == CBN_SELCHANGE) ApplyFilterMask(page.exchange(), page.page(), control.index);
  return ran;
}

}  // namespace pkw::forms
