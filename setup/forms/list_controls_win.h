#pragma once
// The list controls of a page's control layer: list boxes, the check-list box, combo boxes,
// progress bars and gauges, track bars, up-downs and tree views, each shown from its
// component; and the tree items' paths and feature numbers.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include <string>

#include "form_model.h"

namespace pkw::forms {

// Shows the component in its window when it is one of these kinds. shown is what the control
// was last given (a tree is built anew only when its nodes differ from it).
void PushListControl(HWND w, const FormComponent& c, std::string& shown);
// The path of child indexes of a tree item, and the item at a path (nullptr when none).
std::vector<int> ItemPath(HWND tree, HTREEITEM item);
HTREEITEM ItemAt(HWND tree, const std::vector<int>& path);
// The component number a feature node carries (0: a node that only stands for a path part).
int NodeNumber(HWND tree, HTREEITEM item);

}  // namespace pkw::forms
