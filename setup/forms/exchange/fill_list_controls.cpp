#include "forms/exchange/class_exchange.h"
#include "forms/exchange/tag_roles.h"
#include "core/variables.h"
#include "forms/exchange/dialog_support.h"
#include "forms/exchange/exchange_support.h"
#include "forms/exchange/folder_controls.h"
#include "install/components.h"
#include "portable/string_list.h"
#include "portable/runtime_error.h"

// The fill functions of the controls that hold items or a value: lists, combo boxes, the check
// list and the tree, the bars, and the controls of the file system.
namespace pkw::forms {

namespace {

void ExpandNodeTexts(const EngineState& state, std::vector<TreeNode>& nodes) {
  for (TreeNode& n : nodes) {
    n.text = ExpandVariables(state, n.text);
    ExpandNodeTexts(state, n.children);
  }
}

// The check list's items checked by the lines of the bound value.
void CheckBoundLines(const EngineState& state, FormComponent& c, const std::string& value) {
  const std::string lines = ExpandVariables(state, value);
  size_t p = 0;
  while (p <= lines.size()) {
    size_t e = lines.find("\r\n", p);
    if (e == std::string::npos) e = lines.size();
    const std::string line = lines.substr(p, e - p);
    for (size_t k = 0; k < c.items.size(); ++k)
      if (c.items[k] == line) c.itemChecked[k] = true;
    p = e + 2;
  }
}

// A shell control given no folder shows the drives.
void ShowDrivesWhenEmpty(FillStep& s) {
  if (s.c.directory.empty()) ShowFolder(s.c, "", s.exchange.system());
}

void FillFiles(FillStep& s, std::string_view handler) {
  s.c.Hook("OnChange", handler);
  if (s.value && s.Exists(FolderPart(*s.value))) s.exchange.FillFileList(s.c, FolderPart(*s.value));
  if (s.c.tag == kTagTargetFolder && s.Exists(s.existingTarget)) s.exchange.FillFileList(s.c, s.existingTarget);
}

// With Tag 1 the target folder's existing part, else its nearest existing parent.
void FillFolders(FillStep& s, std::string_view handler) {
  s.c.Hook("OnChange", handler);
  if (s.value && s.Exists(*s.value)) s.exchange.FillDirectoryList(s.c, *s.value);
  if (s.c.tag != kTagTargetFolder) return;
  const std::string& target = s.existingTarget;
  const std::string parent = FolderPart(target.empty() ? target : target.substr(0, target.size() - 1));
  if (s.Exists(target))
    s.exchange.FillDirectoryList(s.c, target);
  else if (s.Exists(parent))
    s.exchange.FillDirectoryList(s.c, parent);
}

}  // namespace

void FillListBox(FillStep& s) {
  FormComponent& c = s.c;
  c.Hook("OnClick", "ListBox1Click");
  s.exchange.ItemsRoutine(s.page, c);
  if (!s.value) return;
  for (size_t k = 0; k < c.items.size(); ++k)
    if (winlib::AsciiSameText(c.items[k], *s.value)) {
      c.itemIndex = static_cast<int>(k);
      c.itemSelected[k] = true;
      break;
    }
}

void FillComboBox(FillStep& s) {
  FormComponent& c = s.c;
  c.Hook("OnChange", "ComboBox1Change");
  if (!c.hint.empty()) c.Hook("OnClick", "ComboBox1Click");
  s.exchange.ItemsRoutine(s.page, c);
  if (!s.value) return;
  if (c.style != "csDropDownList") {
    c.caption = *s.value;
    return;
  }
  for (size_t k = 0; k < c.items.size(); ++k)
    if (winlib::AsciiSameText(c.items[k], *s.value)) {
      c.itemIndex = static_cast<int>(k);
      c.caption = c.items[k];
      break;
    }
}

// With Tag 1 the features of the component model with their selection.
void FillCheckListBox(FillStep& s) {
  FormComponent& c = s.c;
  c.Hook("OnClick", "CheckListBox1Click");
  if (c.tag == kTagFeatures || !c.hint.empty()) c.Hook("OnClickCheck", "CheckListBox1ClickCheck");
  s.exchange.ItemsRoutine(s.page, c);
  if (s.value) CheckBoundLines(s.exchange.state(), c, *s.value);
  if (c.tag != kTagFeatures) return;
  c.items.clear();
  c.itemChecked.clear();
  for (const FeatureCheckItem& item : FillFeatureCheckList(s.exchange.state().components)) {
    c.items.push_back(item.text);
    c.itemChecked.push_back(item.checked);
  }
  c.itemSelected.assign(c.items.size(), false);
  c.itemIndex = -1;
}

// With Tag 1 the feature tree of the component model, its first node selected.
void FillTreeView(FillStep& s) {
  FormComponent& c = s.c;
  c.Hook("OnChange", "TreeView1Change");
  c.readOnly = true;
  ExpandNodeTexts(s.exchange.state(), c.nodes);
  if (c.tag != kTagFeatures) return;
  c.nodes.clear();
  for (const FeatureNode& f : FillFeatureTree(s.exchange.state().components)) c.nodes.push_back(FromFeature(f));
  c.selectedPath = c.nodes.empty() ? std::vector<int>{} : std::vector<int>{0};
  c.Hook("OnMouseUp", "TreeView1MouseUp");
  c.Hook("OnKeyUp", "TreeView1KeyUp");
}

void FillTrackBar(FillStep& s) {
  s.c.Hook("OnChange", "TrackBar1Change");
  if (!s.value) return;
  int64_t n = 0;
  if (!ParseInt(*s.value, n)) throw winlib::RuntimeError("'" + *s.value + "' is not a valid integer value");
  s.c.position = n;
}

// With Tag 1 the bars show the progress; the gauge counts an empty value too.
void FillGauge(FillStep& s) {
  int percent = 0;
  if (s.c.tag == kTagProgress && IsVariableDefined(s.exchange.state(), "PROGRESS") &&
      ProgressPercent(GetVariable(s.exchange.state(), "PROGRESS"), true, percent))
    s.c.position = percent;
}

void FillProgressBar(FillStep& s) {
  int percent = 0;
  if (s.c.tag == kTagProgress && ProgressPercent(GetVariable(s.exchange.state(), "PROGRESS"), false, percent))
    s.c.position = percent;
}

void FillFileListBox(FillStep& s) { FillFiles(s, "FileListBox1Change"); }
void FillShellList(FillStep& s) { FillFiles(s, "PTShellList1Change"); }
void FillDirectoryListBox(FillStep& s) { FillFolders(s, "DirectoryListBox1Change"); }

void FillShellTree(FillStep& s) {
  FillFolders(s, "PTShellTree1Change");
  ShowDrivesWhenEmpty(s);
}

// The drive must exist to be applied: a value naming no drive leaves the designed one.
void FillDriveComboBox(FillStep& s) {
  s.c.Hook("OnChange", "DriveComboBox1Change");
  if (s.value && !s.value->empty() && s.Exists(std::string(1, (*s.value)[0]) + ":\\"))
    s.exchange.FillDriveCombo(s.c, (*s.value)[0]);
  if (s.c.tag == kTagTargetFolder && s.Exists(s.existingTarget)) s.exchange.FillDriveCombo(s.c, s.existingTarget[0]);
}

// With Tag 1 it shows the target folder's existing part itself, as the other folder controls do.
void FillShellCombo(FillStep& s) {
  s.c.Hook("OnChange", "PTShellCombo1Change");
  if (s.value && s.Exists(*s.value)) ShowFolder(s.c, *s.value, s.exchange.system());
  if (s.c.tag == kTagTargetFolder && s.Exists(s.existingTarget)) ShowFolder(s.c, s.existingTarget, s.exchange.system());
  ShowDrivesWhenEmpty(s);
}

}  // namespace pkw::forms
