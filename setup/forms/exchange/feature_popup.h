#pragma once
// The feature popup menu of a page's feature tree: its five actions on the node it was opened
// on, over the component model (a node's data is its component's number, 0 for a path part).
#include <vector>

#include "forms/exchange/dialog_exchange.h"

namespace pkw::forms {

enum class FeaturePopupAction {
  InstallOnly,                  // "Will be &installed on local hard drive"
  InstallWithSubFeatures,       // "&Entire feature will be installed on local hard drive"
  Unavailable,                  // "Entire feature will be &unavailable"
  DoNotInstallOnly,             // kept for designer files that name it; not shown
  DoNotInstallWithSubFeatures,  // the same action as Unavailable; not shown
};

// The node's component selected (or not) and its image 1 (or 0); with recurse, the same for
// every child whose component is not locked by itself or a parent (locked ones keep their
// state, and so does what lies below them).
void SetNodeState(EngineState& state, TreeNode& node, bool recurse, bool install);

// The action on the node at path (child indexes from the top) of the tree; the install actions
// also select every ancestor, so a selected feature never sits below an unselected parent.
// False when the path names no node.
bool RunFeaturePopupAction(EngineState& state, std::vector<TreeNode>& nodes, const std::vector<int>& path,
                           FeaturePopupAction action);

// The menu opens only on a node that carries a feature (at path in the tree component) whose
// feature and parents are none of them locked.
bool CanOpenFeaturePopup(const EngineState& state, const Page& page, int tree, const std::vector<int>& path);

// The menu's handler on a page: the action on the node of the tree component at path, then
// the page's feature texts refreshed and its rules applied.
bool RunFeaturePopup(PageExchange& exchange, Page& page, int tree, const std::vector<int>& path,
                     FeaturePopupAction action);

}  // namespace pkw::forms
