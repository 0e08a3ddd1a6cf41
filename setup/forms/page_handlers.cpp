/*
 * Runs the page's published event handlers against the form model. Fire finds the handler hooked
 * on a component's event, and RunHandler dispatches on that handler's name. Click handlers go to
 * Click, which acts on the control's Tag. Value handlers pass the control's current value to
 * Write, refresh feature texts and bound controls, and rerun Rules. While shared_.busy is set,
 * clicks and the handlers after the busy check do nothing, but the check-list, key-up, link and
 * timer handlers before it still run.
 */
#include <algorithm>
#include <functional>

#include "core/engine_state.h"
#include "core/path_text.h"
#include "core/variables.h"
#include "dialog_exchange.h"
#include "exchange_support.h"
#include "folder_controls.h"
#include "html_document.h"
#include "install/components.h"
#include "messages/messages.h"

// The page's published handlers over the model: clicks and their roles, the value handlers,
// the scroll gate, the target-folder edits and the feature tree's check marks.
namespace pkw::forms {

namespace {

constexpr int kMsgConfirmCancel = 23;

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

}  // namespace

void PageExchange::Click(Page& page, FormComponent& c, std::string_view handler) {
  // Cleared first, so a busy page or a Tag with no result leaves -1.
  page.resultCode = -1;
  if (shared_.busy) return;
  // The action comes from the control's Tag, not from which handler fired.
  switch (c.tag) {
    case 1:
      page.resultCode = 6;
      break;
    case 2:
      page.resultCode = 7;
      break;
    case 3:
      if (system_.ConfirmCancel(SetupMessage(kMsgConfirmCancel), WindowCaption())) {
        shared_.cancelFlag = true;
        c.enabled = false;
        page.resultCode = 2;
      }
      break;
    case 4:
      if (std::optional<std::string> folder = system_.BrowseForFolder()) {
        // For these two handlers an empty chosen folder is dropped; other handlers pass it on to
        // the target edits.
        const bool ignoresEmpty = handler == "Button1Click" || handler == "RzBmpButton1Click";
        if (!(ignoresEmpty && folder->empty())) SetTargetDirEdits(page, *folder);
      }
      break;
    case 5:
      page.resultCode = 8;
      page.resultText = c.name;
      break;
    case 6:
      if (std::optional<std::string> folder = system_.BrowseForFolder(); folder && !folder->empty()) {
        // Defines a variable named by the upper-cased component name, holding the folder with a
        // trailing backslash; a cancelled or empty choice changes nothing.
        DefineVariable(Upper(c.name), IncludeBackslash(*folder), "SetCustomDirectoryEditText");
        RefreshFeatureTexts(page);
        RefreshBoundControls(page);
      }
      break;
    default:
      break;
  }
  Rules(page);
}

void PageExchange::AutoAdvance(Page& page, const FormComponent& c) {
  for (size_t k = 0; k < page.model.components.size(); ++k) {
    const FormComponent& o = page.model.components[k];
    // Only top-level components that are not non-visual qualify. If several share the next tab
    // order, the last in component order gets the focus request; for example, focus goes from
    // TabOrder 3 to TabOrder 4.
    if (o.parent == -1 && o.tabOrder == c.tabOrder + 1 && o.cls->kind != ControlKind::NonVisual)
      page.focusRequest = static_cast<int>(k);
  }
}

std::string PageExchange::FeaturePath(const FormComponent& tree) const {
  std::string path;
  const std::vector<TreeNode>* level = &tree.nodes;
  for (int k : tree.selectedPath) {
    // A stale index gives an empty path; selected indexes {1, 0} give the second top node's text,
    // a backslash, then that node's first child's text.
    if (k < 0 || static_cast<size_t>(k) >= level->size()) return std::string();
    const TreeNode& n = (*level)[static_cast<size_t>(k)];
    path += (path.empty() ? "" : "\\") + n.text;
    level = &n.children;
  }
  return path;
}

void PageExchange::Fire(Page& page, int component, std::string_view event, bool hasWindowSelection) {
  const FormComponent& c = component < 0 ? page.model.form : page.model.components[static_cast<size_t>(component)];
  const std::string handler = c.Hooked(event);
  // An event with no hooked handler does nothing; component -1 is the form.
  if (!handler.empty()) RunHandler(page, handler, component, hasWindowSelection);
}

void PageExchange::RunHandler(Page& page, std::string_view h, int component, bool hasWindowSelection) {
  FormComponent& c = component < 0 ? page.model.form : page.model.components[static_cast<size_t>(component)];
  const std::string handler(h);
  if (h == "Label1Click" || h == "Button1Click" || h == "BitBtn1Click" || h == "SpeedButton1Click" ||
      h == "Image1Click" || h == "Shape1MouseUp" || h == "RzBmpButton1Click") {
    Click(page, c, h);
    return;
  }
  if (h == "MaskEdit1KeyUp") {
    // Advances only when the window reports no selection in the edit.
    if (!hasWindowSelection) AutoAdvance(page, c);
    return;
  }
  if (h == "TreeView1MouseUp" || h == "TreeView1KeyUp" || h == "htmlLite1MetaRefresh" || h == "MetaTimerTimer") {
    return;  // the feature popup menu and meta refresh belong to the control layer
  }
  if (h == "htmlLite1HotSpotClick") {
    // Reset first, so a link that is neither a web link nor a handled local file reports
    // unhandled.
    page.linkHandled = false;
    const HotSpot spot = ClassifyHotSpot(page.link);
    if (spot.kind == HotSpot::Web) {
      system_.ShellOpen(page.link + " ");
      page.linkHandled = true;
    } else if (spot.kind == HotSpot::Local) {
      const std::string file = LocalLinkFile(c, spot);
      // Upper-cases the extension from the last dot; a name with no dot gives an empty extension
      // and is left unhandled.
      const std::string ext = Upper(file.substr(std::min(file.size(), file.find_last_of('.'))));
      if (ext == ".WAV") {
        system_.PlaySoundFile(file);
        page.linkHandled = true;
      } else if (ext == ".EXE") {
        system_.RunProgram(file + " " + spot.parameters);
        page.linkHandled = true;
      }
    }
    return;
  }
  if (h == "CheckListBox1ClickCheck") {
    // Tag 1 marks the feature list: its checks go to ReadFeatureCheckList, and the checked flags
    // in items are then copied back onto the list.
    if (c.tag == 1) {
      std::vector<FeatureCheckItem> items;
      for (size_t k = 0; k < c.items.size(); ++k)
        items.push_back({c.items[k], k < c.itemChecked.size() && c.itemChecked[k]});
      ReadFeatureCheckList(items);
      for (size_t k = 0; k < items.size() && k < c.itemChecked.size(); ++k) c.itemChecked[k] = items[k].checked;
      RefreshFeatureTexts(page);
    } else {
      std::string v;
      for (size_t k = 0; k < c.items.size(); ++k)
        if (k < c.itemChecked.size() && c.itemChecked[k]) v += c.items[k] + std::string(kNewlineMarker);
      Write(c, v, handler);
    }
    Rules(page);
    return;
  }
  if (h == "Timer1Timer") {
    return;  // the runtime's timer refreshes the progress while a worker runs
  }
  // From here on, handlers do nothing while the page is busy.
  if (shared_.busy) return;

  if (h == "Edit1Change" || h == "MaskEdit1Change") {
    Write(c, c.caption, handler);
    RefreshFeatureTexts(page);
    RefreshBoundControls(page);
    Rules(page);
    // Moves focus on once the text length equals MaxLength exactly, such as at the fourth
    // character of a field with MaxLength 4.
    if (h == "Edit1Change" && c.maxLength > 0 && static_cast<int64_t>(c.caption.size()) == c.maxLength)
      AutoAdvance(page, c);
  } else if (h == "Memo1Change") {
    Write(c, CrLfToNewlineMarkers(c.caption), handler);
    RefreshFeatureTexts(page);
    Rules(page);
  } else if (h == "RichEdit1Change") {
    std::string text = c.caption;
    // Non-empty text gets a CR LF at its end if it lacks one. A one-character text is compared
    // whole, so "a" becomes "a\r\n".
    if (!text.empty() && text.substr(text.size() < 2 ? 0 : text.size() - 2) != "\r\n") text += "\r\n";
    Write(c, CrLfToNewlineMarkers(text), handler);
    RefreshFeatureTexts(page);
    Rules(page);
  } else if (h == "CheckBox1Click") {
    Write(c, BoolToText(c.checked), handler);
    Rules(page);
  } else if (h == "RadioButton1Click") {
    // Writes every TRzRadioButton with a non-empty Hint, not only the clicked one, so each bound
    // value follows its own button's state.
    for (FormComponent& r : page.model.components)
      if (r.Is("TRzRadioButton") && !r.hint.empty()) Write(r, BoolToText(r.checked), handler);
    Rules(page);
  } else if (h == "ListBox1Click") {
    std::string v;
    // An item counts when it is selected or, in a single-select list, when it sits at ItemIndex.
    for (size_t k = 0; k < c.items.size(); ++k)
      if ((k < c.itemSelected.size() && c.itemSelected[k]) || (!c.multiSelect && static_cast<int>(k) == c.itemIndex))
        v += c.items[k] + std::string(kNewlineMarker);
    Write(c, v, handler);
    Rules(page);
  } else if (h == "ComboBox1Change" || h == "ComboBox1Click") {
    Write(c, c.caption, handler);
    Rules(page);
  } else if (h == "TrackBar1Change") {
    Write(c, std::to_string(c.position), handler);
    Rules(page);
  } else if (h == "CheckListBox1Click") {
    if (c.itemIndex >= 0 && static_cast<size_t>(c.itemIndex) < c.items.size()) {
      if (c.tag == 1) {
        page.currentFeature = c.items[static_cast<size_t>(c.itemIndex)];
        RefreshFeatureTexts(page);
      }
      Rules(page);
    }
  } else if (h == "TreeView1Change") {
    // An invalid or empty selection path writes nothing and skips Rules.
    const TreeNode* node = NodeAt(c.nodes, c.selectedPath);
    if (!node) return;
    Write(c, node->text, handler);
    if (c.tag == 1) {
      page.currentFeature = FeaturePath(c);
      RefreshFeatureTexts(page);
    }
    Rules(page);
  } else if (h == "FileListBox1Change" || h == "DirectoryListBox1Change" || h == "DriveComboBox1Change" ||
             h == "PTShellTree1Change" || h == "PTShellList1Change" || h == "PTShellCombo1Change") {
    std::string path;
    if (h == "FileListBox1Change" || h == "PTShellList1Change") {
      if (c.itemIndex < 0 || static_cast<size_t>(c.itemIndex) >= c.items.size()) return;
      path = c.directory + c.items[static_cast<size_t>(c.itemIndex)];
    } else if (h == "DriveComboBox1Change") {
      if (c.caption.empty()) return;
      // Only the first character is kept, so a caption starting with C gives C:\.
      path = c.caption.substr(0, 1) + ":\\";
    } else {
      // The folder the user chose is the one the control shows now.
      if (const std::string chosen = ChosenFolder(c); !chosen.empty() && chosen != c.directory)
        ShowFolder(c, chosen, system_);
      path = c.directory;
    }
    Write(c, path, handler);
    RefreshBoundControls(page);
    // Tag 1 also sets the target edits; a file list passes the folder part of the file path.
    if (c.tag == 1)
      SetTargetDirEdits(page, h == "FileListBox1Change" || h == "PTShellList1Change" ? FolderPart(path) : path);
    Rules(page);
  }
}

void PageExchange::GateReachedEnd(Page& page, int component) {
  FormComponent& c = page.model.components[static_cast<size_t>(component)];
  // The gate opens once: maxLength holds the gate state, so a repeated end of scroll does not
  // rerun Rules.
  if (!c.scrollGate || c.maxLength == kGateOpen) return;
  c.maxLength = kGateOpen;
  Rules(page);
}

void PageExchange::SetTargetDirEdits(Page& page, std::string_view folder) {
  const std::string text = TargetAfterChoice(shared_.shownTargetDir, shared_.missingTargetTail, folder);
  for (size_t k = 0; k < page.model.components.size(); ++k) {
    FormComponent& e = page.model.components[k];
    if (!e.Is("TEdit") || e.tag != 2) continue;
    e.caption = text;
    // Runs the full Edit1Change path for each target edit, which does nothing while the page is
    // busy.
    RunHandler(page, "Edit1Change", static_cast<int>(k));
  }
  RefreshFeatureTexts(page);
  Rules(page);
}

void PageExchange::ToggleFeature(Page& page, int component, int number) {
  FormComponent& tree = page.model.components[static_cast<size_t>(component)];
  std::string name;
  // The feature's name from the tree's nodes: the path of the node whose data is number.
  const std::function<bool(const std::vector<TreeNode>&, std::string)> find = [&](const std::vector<TreeNode>& nodes,
                                                                                  std::string prefix) {
    // Searches depth-first, parents before children: the first node whose data equals number wins,
    // and its path joins the node texts with backslashes.
    for (const TreeNode& n : nodes) {
      const std::string path = prefix.empty() ? n.text : prefix + "\\" + n.text;
      if (n.data == number) {
        name = path;
        return true;
      }
      if (find(n.children, path)) return true;
    }
    return false;
  };
  // A number no node carries, or a locked feature or parent, changes nothing.
  if (!find(tree.nodes, "") || IsComponentOrParentLocked(name)) return;
  // The selection index is number - 1, so feature number 1 is index 0.
  SetComponentSelection(number - 1, !IsComponentSelected(name));
  tree.nodes.clear();
  for (const FeatureNode& f : FillFeatureTree()) tree.nodes.push_back(FromFeature(f));
  RefreshFeatureTexts(page);
  Rules(page);
}

}  // namespace pkw::forms
