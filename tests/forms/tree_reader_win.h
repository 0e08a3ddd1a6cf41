#pragma once
// Test-only: reads a tree view of another process as a tool that inspects another program's
// tree does: nodes by their path of child indexes, each node's text and pictures, and where the
// tree's hit test reports a node's icon.
#include <windows.h>
#include <commctrl.h>

#include <string>

namespace pkw::test {

HTREEITEM NextItem(HWND tree, UINT which, HTREEITEM item);

// A tree's node by its path of child indexes joined by "." (item handles cross processes as
// plain values); nullptr when there is none.
HTREEITEM NodeAt(HWND tree, const std::string& path);

struct NodeShown {
  std::string text;
  int image = -1, selectedImage = -1;
};

bool ReadNode(HWND tree, HTREEITEM item, NodeShown& shown);

// The span left of a node's text where the tree's hit test reports the node's icon: its left
// end and width (0 when there is none), on the text's middle line.
struct IconSpan {
  POINT left{};
  int width = 0;
};

IconSpan FindIcon(HWND tree, HTREEITEM item);

// Says every node from item on, with its siblings and children, depth first: node <path>
// "<text>" image <i> selected <i> icon <width>.
bool SayNodes(HWND tree, HTREEITEM item, const std::string& parent);

}  // namespace pkw::test
