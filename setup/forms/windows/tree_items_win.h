#pragma once
// The tree items' paths, for the list controls' window functions, the feature tree and the
// page's tree notifications.
#include <windows.h>
#include <commctrl.h>

#include <vector>

namespace pkw::forms {

// The path of child indexes of a tree item, and the item at a path (nullptr when none).
std::vector<int> ItemPath(HWND tree, HTREEITEM item);
HTREEITEM ItemAt(HWND tree, const std::vector<int>& path);

}  // namespace pkw::forms
