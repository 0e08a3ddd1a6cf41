#include "core/variables.h"
#include "forms/exchange/tag_roles.h"
#include "forms/exchange/dialog_support.h"
#include "forms/exchange/exchange_support.h"
#include "forms/exchange/folder_controls.h"
#include "install/components.h"
#include "forms/exchange/page_handlers.h"
#include "portable/string_list.h"

// The handlers that write a control's value into the variable its Hint names, and those that
// follow a choice in the feature lists and the file-system controls.
namespace pkw::forms {

namespace {

// The node at a path of child indexes; nullptr when the path leads nowhere.
const TreeNode* NodeAt(const std::vector<TreeNode>& nodes, const std::vector<int>& path) {
  const std::vector<TreeNode>* level = &nodes;
  const TreeNode* node = nullptr;
  for (int k : path) {
    if (k < 0 || static_cast<size_t>(k) >= level->size()) return nullptr;
    node = &(*level)[static_cast<size_t>(k)];
    level = &node->children;
  }
  return node;
}

void Write(HandlerCall& call, std::string_view value) { call.exchange.Write(call.c, value, call.handler); }

// A chosen path written, the bound controls refreshed and, with Tag 1, the target edits set
// to folder.
void PathChosen(HandlerCall& call, const std::string& path, std::string_view folder) {
  Write(call, path);
  call.exchange.RefreshBoundControls(call.page);
  if (call.c.tag == kTagTargetFolder) call.exchange.SetTargetDirEdits(call.page, folder);
  call.exchange.Rules(call.page);
}

}  // namespace

void EditChange(HandlerCall& call) {
  const FormComponent& c = call.c;
  Write(call, c.caption);
  call.exchange.RefreshFeatureTexts(call.page);
  call.exchange.RefreshBoundControls(call.page);
  call.exchange.Rules(call.page);
  if (call.handler == "Edit1Change" && c.maxLength > 0 && static_cast<int64_t>(c.caption.size()) == c.maxLength)
    call.exchange.AutoAdvance(call.page, c);
}

void MemoChange(HandlerCall& call) {
  Write(call, CrLfToNewlineMarkers(call.c.caption));
  call.exchange.RefreshFeatureTexts(call.page);
  call.exchange.Rules(call.page);
}

// The rich edit's text always ends with a line break.
void RichEditChange(HandlerCall& call) {
  std::string text = call.c.caption;
  if (!text.empty() && text.substr(text.size() < 2 ? 0 : text.size() - 2) != "\r\n") text += "\r\n";
  Write(call, CrLfToNewlineMarkers(text));
  call.exchange.RefreshFeatureTexts(call.page);
  call.exchange.Rules(call.page);
}

void CheckBoxClick(HandlerCall& call) {
  Write(call, BoolToText(call.c.checked));
  call.exchange.Rules(call.page);
}

// Every bound radio button of the page, as a click changes two of them.
void RadioButtonClick(HandlerCall& call) {
  for (FormComponent& r : call.page.model.components)
    if (r.cls->kind == ControlKind::RadioButton && !r.hint.empty())
      call.exchange.Write(r, BoolToText(r.checked), call.handler);
  call.exchange.Rules(call.page);
}

void ListBoxClick(HandlerCall& call) {
  const FormComponent& c = call.c;
  std::string v;
  for (size_t k = 0; k < c.items.size(); ++k)
    if ((k < c.itemSelected.size() && c.itemSelected[k]) || (!c.multiSelect && static_cast<int>(k) == c.itemIndex))
      v += c.items[k] + std::string(kNewlineMarker);
  Write(call, v);
  call.exchange.Rules(call.page);
}

void ComboBoxChange(HandlerCall& call) {
  Write(call, call.c.caption);
  call.exchange.Rules(call.page);
}

void TrackBarChange(HandlerCall& call) {
  Write(call, std::to_string(call.c.position));
  call.exchange.Rules(call.page);
}

// With Tag 1 the clicked item is the current feature.
void CheckListBoxClick(HandlerCall& call) {
  const FormComponent& c = call.c;
  if (c.itemIndex < 0 || static_cast<size_t>(c.itemIndex) >= c.items.size()) return;
  if (c.tag == kTagFeatures) {
    call.page.currentFeature = c.items[static_cast<size_t>(c.itemIndex)];
    call.exchange.RefreshFeatureTexts(call.page);
  }
  call.exchange.Rules(call.page);
}

// With Tag 1 the check marks are the features' selection, as the component model allows it;
// otherwise the checked items are the value.
void CheckListBoxClickCheck(HandlerCall& call) {
  FormComponent& c = call.c;
  if (c.tag == kTagFeatures) {
    std::vector<FeatureCheckItem> items;
    for (size_t k = 0; k < c.items.size(); ++k)
      items.push_back({c.items[k], k < c.itemChecked.size() && c.itemChecked[k]});
    ReadFeatureCheckList(call.exchange.state().components, items);
    for (size_t k = 0; k < items.size() && k < c.itemChecked.size(); ++k) c.itemChecked[k] = items[k].checked;
    call.exchange.RefreshFeatureTexts(call.page);
  } else {
    std::string v;
    for (size_t k = 0; k < c.items.size(); ++k)
      if (k < c.itemChecked.size() && c.itemChecked[k]) v += c.items[k] + std::string(kNewlineMarker);
    Write(call, v);
  }
  call.exchange.Rules(call.page);
}

// With Tag 1 the selected node's path is the current feature.
void TreeViewChange(HandlerCall& call) {
  const TreeNode* node = NodeAt(call.c.nodes, call.c.selectedPath);
  if (!node) return;
  Write(call, node->text);
  if (call.c.tag == kTagFeatures) {
    call.page.currentFeature = call.exchange.FeaturePath(call.c);
    call.exchange.RefreshFeatureTexts(call.page);
  }
  call.exchange.Rules(call.page);
}

void FileChosen(HandlerCall& call) {
  const FormComponent& c = call.c;
  if (c.itemIndex < 0 || static_cast<size_t>(c.itemIndex) >= c.items.size()) return;
  const std::string path = c.directory + c.items[static_cast<size_t>(c.itemIndex)];
  PathChosen(call, path, FolderPart(path));
}

// The folder the user chose is the one the control shows now.
void FolderChosen(HandlerCall& call) {
  FormComponent& c = call.c;
  if (const std::string chosen = ChosenFolder(c); !chosen.empty() && chosen != c.directory)
    ShowFolder(c, chosen, call.exchange.system());
  const std::string path = c.directory;
  PathChosen(call, path, path);
}

void DriveChosen(HandlerCall& call) {
  if (call.c.caption.empty()) return;
  const std::string path = call.c.caption.substr(0, 1) + ":\\";
  PathChosen(call, path, path);
}

}  // namespace pkw::forms
