#include "install/components.h"

#include <string>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/int_text.h"
#include "messages/messages.h"
#include "portable/number_text.h"
#include "portable/string_list.h"
#include "core/variables.h"

namespace pkw {

namespace {

constexpr int kMessageBytes = 6;
constexpr int kMessageKilobytes = 7;
constexpr int kMessageMegabytes = 8;

// Sizes come from the script and may be anything; sums wrap instead of overflowing.
int64_t WrappingAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrappingSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The text before the last "\", '' when there is none.
std::string_view ParentName(std::string_view name) {
  size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

bool SelfOrParentListed(const winlib::TStringList& list, std::string_view name) {
  for (std::string_view part = name; !part.empty(); part = ParentName(part))
    if (list.IndexOf(part) >= 0) return true;
  return false;
}

// The name equals the prefix or lies below it ("App" covers "App\Help", not "Apple").
bool IsSelfOrBelow(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size() || !winlib::AnsiSameText(name.substr(0, prefix.size()), prefix)) return false;
  return name.size() == prefix.size() || name[prefix.size()] == '\\';
}

// Lists loaded from a state file may be shorter than the names; an entry is written only
// after the list reaches it.
void PadTo(winlib::TStringList& list, int index) {
  while (list.Count() <= index) list.Add("");
}

const std::string& SelectedEntry(const ComponentState& c, int index) {
  static const std::string none;
  return index < c.ComponentSelected.Count() ? c.ComponentSelected[index] : none;
}

// Shown in a tree or check list: not the predefined component, not deleted, not hidden.
bool IsShown(const ComponentState& c, const std::string& name) {
  return name != kPredefinedComponent && !IsComponentDeleted(c, name) && !IsComponentOrParentHidden(c, name);
}

FeatureNode& FindOrAddNode(std::vector<FeatureNode>& nodes, std::string_view text) {
  for (FeatureNode& node : nodes)
    if (winlib::AnsiSameText(node.text, text)) return node;
  nodes.push_back(FeatureNode{std::string(text), 0, -1, {}});
  return nodes.back();
}

}  // namespace

int IndexOfComponent(const ComponentState& c, std::string_view name) { return c.ComponentNames.IndexOf(name); }

bool ComponentExists(const ComponentState& c, std::string_view name) { return IndexOfComponent(c, name) != -1; }

bool IsComponentDeleted(const ComponentState& c, std::string_view name) {
  return c.DeletedComponents.IndexOf(name) >= 0;
}
bool IsComponentHidden(const ComponentState& c, std::string_view name) { return c.HiddenComponents.IndexOf(name) >= 0; }
bool IsComponentLocked(const ComponentState& c, std::string_view name) { return c.LockedComponents.IndexOf(name) >= 0; }

bool IsComponentOrParentHidden(const ComponentState& c, std::string_view name) {
  return SelfOrParentListed(c.HiddenComponents, name);
}
bool IsComponentOrParentLocked(const ComponentState& c, std::string_view name) {
  return SelfOrParentListed(c.LockedComponents, name);
}

bool IsComponentSelected(const ComponentState& c, std::string_view name) {
  int index = IndexOfComponent(c, name);
  if (index < 0 || IsComponentDeleted(c, name)) return false;
  return TextToBool(SelectedEntry(c, index));
}

void SetComponentSelection(ComponentState& c, int index, bool selected) {
  if (index < 0 || index >= c.ComponentNames.Count()) return;
  PadTo(c.ComponentSelected, index);
  c.ComponentSelected.Put(index, BoolToText(selected));
}

void SelectComponent(ComponentState& c, std::string_view name, bool selected) {
  SetComponentSelection(c, IndexOfComponent(c, name), selected);
}

void DefineComponent(ComponentState& c, std::string_view name, std::string_view description, bool selected) {
  int index = IndexOfComponent(c, name);
  const bool existed = index >= 0;
  if (existed) {
    if (int deleted = c.DeletedComponents.IndexOf(name); deleted >= 0) c.DeletedComponents.Delete(deleted);
  } else {
    index = c.ComponentNames.Add(name);
  }
  PadTo(c.ComponentDescriptions, index);
  if (IndexOfComponentSizeEntry(c, name) < 0) {
    c.ComponentSizes.Add(name);
    c.ComponentSizes.Add("0");
  }
  c.ComponentDescriptions.Put(index, description);
  // An earlier choice (an earlier definition, the installed state, the user) stays.
  PadTo(c.ComponentSelected, index);
  if (!existed || c.ComponentSelected[index].empty()) c.ComponentSelected.Put(index, BoolToText(selected));
}

void ClearComponents(ComponentState& c) {
  for (winlib::TStringList* list : {&c.ComponentNames, &c.ComponentSelected, &c.ComponentDescriptions,
                                    &c.DeletedComponents, &c.HiddenComponents, &c.LockedComponents})
    list->Clear();
}

std::string GetComponentDescription(const ComponentState& c, std::string_view name) {
  int index = IndexOfComponent(c, name);
  if (index < 0 || index >= c.ComponentDescriptions.Count()) return std::string();
  return c.ComponentDescriptions[index];
}

int IndexOfComponentSizeEntry(const ComponentState& c, std::string_view name) {
  for (int k = 0; k < c.ComponentSizes.Count(); k += 2)
    if (winlib::AnsiSameText(c.ComponentSizes[k], name)) return k;
  return -1;
}

int64_t GetComponentSize(const ComponentState& c, std::string_view name) {
  int entry = IndexOfComponentSizeEntry(c, name);
  if (entry < 0 || entry + 1 >= c.ComponentSizes.Count()) return 0;
  return StrToInt64(c.ComponentSizes[entry + 1]);
}

void SetComponentSize(ComponentState& c, std::string_view name, int64_t size) {
  int entry = IndexOfComponentSizeEntry(c, name);
  if (entry < 0) {
    c.ComponentSizes.Add(name);
    c.ComponentSizes.Add(std::to_string(size));
  } else if (entry + 1 < c.ComponentSizes.Count()) {
    c.ComponentSizes.Put(entry + 1, std::to_string(size));
  } else {
    c.ComponentSizes.Add(std::to_string(size));
  }
}

int64_t GetSelectedSize(const ComponentState& c) {
  int64_t sum = 0;
  for (int k = 0; k < c.ComponentNames.Count(); ++k) {
    const std::string& name = c.ComponentNames[k];
    if (TextToBool(SelectedEntry(c, k)) && !IsComponentDeleted(c, name))
      sum = WrappingAdd(sum, GetComponentSize(c, name));
  }
  return sum;
}

int64_t GetRequiredSpace(const ComponentState& c) { return WrappingSub(GetSelectedSize(c), c.InstalledSize); }

int64_t GetTargetFreeSpace(FreeBytesQuery freeBytes) {
  std::string target = GetVariableValue("TARGETDIR");
  if (target.empty() || freeBytes == nullptr) return -1;
  return freeBytes(target);
}

int64_t GetRemainingSpace(const ComponentState& c, FreeBytesQuery freeBytes) {
  return WrappingSub(GetTargetFreeSpace(freeBytes), GetRequiredSpace(c));
}

std::string FormatSize(int64_t bytes) {
  int unit = kMessageBytes;
  int64_t v = bytes;
  if (v >= 1073741824) {
    unit = kMessageMegabytes;
    v /= 1048576;
  } else if (v >= 1048576) {
    unit = kMessageKilobytes;
    v /= 1024;
  }
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return (v < 0 ? "-" : "") + winlib::GroupedDecimalText(magnitude) + " " + SetupMessage(unit);
}

std::string FormatComponentSize(const ComponentState& c, std::string_view name) {
  return FormatSize(GetComponentSize(c, name));
}
std::string FormatRequiredSpace(const ComponentState& c) { return FormatSize(GetRequiredSpace(c)); }
std::string FormatFreeSpace(FreeBytesQuery freeBytes) { return FormatSize(GetTargetFreeSpace(freeBytes)); }
std::string FormatRemainingSpace(const ComponentState& c, FreeBytesQuery freeBytes) {
  return FormatSize(GetRemainingSpace(c, freeBytes));
}

std::vector<FeatureNode> FillFeatureTree(const ComponentState& c) {
  std::vector<FeatureNode> roots;
  for (int i = 0; i < c.ComponentNames.Count(); ++i) {
    const std::string& name = c.ComponentNames[i];
    if (!IsShown(c, name)) continue;
    // Each part is looked up under the node of the part before it, so "Docs" and
    // "Tools\Docs" get nodes of their own; a parent defined later binds to its bare node.
    std::vector<FeatureNode>* level = &roots;
    FeatureNode* node = nullptr;
    std::string_view rest = name;
    for (;;) {
      size_t slash = rest.find('\\');
      node = &FindOrAddNode(*level, rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
      level = &node->children;
    }
    node->image = SelectedEntry(c, i) == "TRUE" ? 1 : 0;
    node->data = i + 1;
  }
  return roots;
}

std::vector<FeatureCheckItem> FillFeatureCheckList(const ComponentState& c) {
  std::vector<FeatureCheckItem> items;
  for (int i = 0; i < c.ComponentNames.Count(); ++i) {
    const std::string& name = c.ComponentNames[i];
    if (name.find('\\') != std::string::npos || !IsShown(c, name)) continue;
    items.push_back(FeatureCheckItem{name, SelectedEntry(c, i) == "TRUE"});
  }
  return items;
}

void ReadFeatureCheckList(ComponentState& c, std::vector<FeatureCheckItem>& items) {
  for (FeatureCheckItem& item : items) {
    const std::string value = BoolToText(item.checked);
    for (int j = 0; j < c.ComponentNames.Count(); ++j) {
      const std::string& name = c.ComponentNames[j];
      if (!IsSelfOrBelow(name, item.text)) continue;
      if (!IsComponentOrParentLocked(c, name)) {
        PadTo(c.ComponentSelected, j);
        c.ComponentSelected.Put(j, value);
      }
      item.checked = SelectedEntry(c, j) == "TRUE";
    }
  }
}

}  // namespace pkw
