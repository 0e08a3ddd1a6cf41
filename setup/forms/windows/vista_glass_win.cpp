#include "forms/windows/vista_glass_win.h"

#include <dwmapi.h>

namespace pkw::forms {

namespace {

// dwmapi.dll is bound at run time: it does not exist before Windows 6, where the program must
// still start. Loaded from the system folder only.
struct DwmApi {
  decltype(&::DwmIsCompositionEnabled) IsCompositionEnabled = nullptr;
  decltype(&::DwmExtendFrameIntoClientArea) ExtendFrameIntoClientArea = nullptr;
  explicit operator bool() const { return IsCompositionEnabled && ExtendFrameIntoClientArea; }
};

const DwmApi& Dwm() {
  static const DwmApi api = [] {
    DwmApi a;
    if (HMODULE dll = LoadLibraryExA("dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      a.IsCompositionEnabled = reinterpret_cast<decltype(a.IsCompositionEnabled)>(
          reinterpret_cast<void*>(GetProcAddress(dll, "DwmIsCompositionEnabled")));
      a.ExtendFrameIntoClientArea = reinterpret_cast<decltype(a.ExtendFrameIntoClientArea)>(
          reinterpret_cast<void*>(GetProcAddress(dll, "DwmExtendFrameIntoClientArea")));
    }
    return a;
  }();
  return api;
}

}  // namespace

bool ApplyGlass(HWND page, const GlassSettings& glass) {
  const DwmApi& dwm = Dwm();
  BOOL composing = FALSE;
  if (!dwm || FAILED(dwm.IsCompositionEnabled(&composing)) || !composing) return false;
  MARGINS margins{glass.left, glass.right, glass.top, glass.bottom};
  if (glass.sheetOfGlass) margins = MARGINS{-1, -1, -1, -1};
  if (!glass.enabled) margins = MARGINS{0, 0, 0, 0};
  if (FAILED(dwm.ExtendFrameIntoClientArea(page, &margins))) return false;
  // Controls drawn over glass are composed off screen.
  const LONG_PTR ex = GetWindowLongPtrA(page, GWL_EXSTYLE);
  SetWindowLongPtrA(page, GWL_EXSTYLE, glass.enabled ? ex | WS_EX_COMPOSITED : ex & ~WS_EX_COMPOSITED);
  return glass.enabled;
}

}  // namespace pkw::forms
