#pragma once
// The feature tree's window function: the tree view with Tag 1 opens the feature popup menu
// from the keyboard.
#include "forms/windows/page_window_win.h"

namespace pkw::forms {

void MadeTreeView(PageWindow& page, PageControl& control);

}  // namespace pkw::forms
