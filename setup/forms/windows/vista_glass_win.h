#pragma once
// The page's glass frame: the desktop window manager extends the frame into the client area
// where it exists and composes; elsewhere (older systems, Wine) the page keeps its plain look.
#include <windows.h>

#include "forms/model/flash_glass.h"

namespace pkw::forms {

// True when the frame was extended.
bool ApplyGlass(HWND page, const GlassSettings& glass);

}  // namespace pkw::forms
