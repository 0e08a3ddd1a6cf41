#pragma once
// The feature tree's window function: the tree view with Tag 1 opens the feature popup menu
// from the keyboard, and keeps where the left button of a click on it was released.
#include "forms/windows/page_window_win.h"

namespace pkw::forms {

void MadeTreeView(PageWindow& page, PageControl& control);
// While the tree tells of a click: where the left button went up, in the tree's client
// coordinates. False outside a click or before the release.
bool ReleasedAt(HWND tree, POINT& client);

}  // namespace pkw::forms
