#pragma once
// The animation's window (a clip file, or one of the shell's common animations from the
// system's shell library, played from the start at every fill) and the filter combo box's
// window (its choice passing the mask on to its file list box).
#include <windows.h>

#include "forms/windows/page_window_win.h"

namespace pkw::forms {

// The shell's resource number of a common animation ("aviCopyFiles"...); 0 for none.
int CommonAnimationId(std::string_view commonAvi);

void PushAnimate(PageWindow& page, PageControl& control);
bool PullFilterComboBox(PageWindow& page, PageControl& control, int code);

}  // namespace pkw::forms
