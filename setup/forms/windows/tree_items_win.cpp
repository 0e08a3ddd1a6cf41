/*
 * Converts between tree-view items and root-first paths of sibling indexes.
 */
#include "forms/windows/tree_items_win.h"

namespace pkw::forms {

// Each index counts the item's previous siblings. Example: the second child of the first root item
// gives {0, 1}.
std::vector<int> ItemPath(HWND tree, HTREEITEM item) {
  std::vector<int> path;
  while (item) {
    int k = 0;
    for (HTREEITEM s = TreeView_GetPrevSibling(tree, item); s; s = TreeView_GetPrevSibling(tree, s)) ++k;
    path.insert(path.begin(), k);
    item = TreeView_GetParent(tree, item);
  }
  return path;
}

// Walks the path back down; nullptr when any index runs past its siblings or the path is empty.
HTREEITEM ItemAt(HWND tree, const std::vector<int>& path) {
  HTREEITEM item = nullptr;
  for (int k : path) {
    item = item ? TreeView_GetChild(tree, item) : TreeView_GetRoot(tree);
    for (int j = 0; j < k && item; ++j) item = TreeView_GetNextSibling(tree, item);
    if (!item) return nullptr;
  }
  return item;
}

}  // namespace pkw::forms
