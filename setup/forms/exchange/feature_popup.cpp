/*
 * Applies the feature popup's actions to a page's feature tree and keeps the component model in
 * step with it. RunFeaturePopup checks the tree index and hands the node list to
 * RunFeaturePopupAction. That function walks the index path and calls SetNodeState. Only on
 * success are the feature texts refreshed and then the rules applied. A node's data is a one-based
 * index into the component entries, so selection and lock checks both go through that number.
 * CanOpenFeaturePopup uses the same walk and lookup to decide whether the menu may open.
 */
#include "forms/exchange/feature_popup.h"

#include "core/engine_state.h"
#include "install/components.h"

namespace pkw::forms {

namespace {

// Maps a node's one-based data to its entry's name. Data that is 0, negative or past the end gives
// '', so callers can treat such nodes as path parts.
std::string ComponentName(const EngineState& state, int data) {
  const std::vector<Component>& entries = state.components.Entries;
  return data > 0 && static_cast<size_t>(data) <= entries.size() ? entries[static_cast<size_t>(data) - 1].name
                                                                 : std::string();
}

}  // namespace

void SetNodeState(EngineState& state, TreeNode& node, bool recurse, bool install) {
  // The bounds test means a path-part node (data 0) changes nothing itself, while its children are
  // still visited.
  if (node.data > 0 && static_cast<size_t>(node.data) <= state.components.Entries.size()) {
    SetComponentSelection(state.components, node.data - 1, install);
    node.image = install ? 1 : 0;
  }
  if (!recurse) return;
  for (TreeNode& child : node.children) {
    const std::string name = ComponentName(state, child.data);
    // A child with no component (empty name) is always descended into. A child whose component or
    // a parent is locked is skipped together with its whole subtree.
    if (name.empty() || !IsComponentOrParentLocked(state.components, name)) SetNodeState(state, child, true, install);
  }
}

bool RunFeaturePopupAction(EngineState& state, std::vector<TreeNode>& nodes, const std::vector<int>& path,
                           FeaturePopupAction action) {
  std::vector<TreeNode*> chain;  // the ancestors, then the node
  std::vector<TreeNode>* level = &nodes;
  for (int k : path) {
    if (k < 0 || static_cast<size_t>(k) >= level->size()) return false;
    chain.push_back(&(*level)[static_cast<size_t>(k)]);
    level = &chain.back()->children;
  }
  // An empty path names no node and fails here.
  if (chain.empty()) return false;
  TreeNode& node = *chain.back();
  const bool install =
      action == FeaturePopupAction::InstallOnly || action == FeaturePopupAction::InstallWithSubFeatures;
  // Unavailable and DoNotInstallWithSubFeatures both recurse without install, so they act alike.
  // DoNotInstallOnly changes only the node itself.
  const bool recurse = action == FeaturePopupAction::InstallWithSubFeatures ||
                       action == FeaturePopupAction::Unavailable ||
                       action == FeaturePopupAction::DoNotInstallWithSubFeatures;
  SetNodeState(state, node, recurse, install);
  if (install)
    for (size_t k = chain.size() - 1; k-- > 0;) SetNodeState(state, *chain[k], false, true);
  return true;
}

bool CanOpenFeaturePopup(const EngineState& state, const Page& page, int tree, const std::vector<int>& path) {
  if (tree < 0 || static_cast<size_t>(tree) >= page.model.components.size() || path.empty()) return false;
  const std::vector<TreeNode>* level = &page.model.components[static_cast<size_t>(tree)].nodes;
  const TreeNode* node = nullptr;
  for (int k : path) {
    if (k < 0 || static_cast<size_t>(k) >= level->size()) return false;
    node = &(*level)[static_cast<size_t>(k)];
    level = &node->children;
  }
  // node is always set here, because the path is non-empty and every step checked its index.
  const std::string name = ComponentName(state, node->data);
  return !name.empty() && !IsComponentOrParentLocked(state.components, name);
}

bool RunFeaturePopup(PageExchange& exchange, Page& page, int tree, const std::vector<int>& path,
                     FeaturePopupAction action) {
  if (tree < 0 || static_cast<size_t>(tree) >= page.model.components.size()) return false;
  if (!RunFeaturePopupAction(exchange.state(), page.model.components[static_cast<size_t>(tree)].nodes, path, action))
    return false;
  exchange.RefreshFeatureTexts(page);
  exchange.ApplyRules(page);
  return true;
}

}  // namespace pkw::forms
