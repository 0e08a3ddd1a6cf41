#include "install/components.h"

#include <string>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/int_text.h"
#include "messages/messages.h"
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

const std::string& SelectedEntry(int index) {
  static const std::string none;
  return index < Engine().components.ComponentSelected.Count() ? Engine().components.ComponentSelected[index] : none;
}

// Shown in a tree or check list: not the predefined component, not deleted, not hidden.
bool IsShown(const std::string& name) {
  return name != kPredefinedComponent && !IsComponentDeleted(name) && !IsComponentOrParentHidden(name);
}

FeatureNode& FindOrAddNode(std::vector<FeatureNode>& nodes, std::string_view text) {
  for (FeatureNode& node : nodes)
    if (winlib::AnsiSameText(node.text, text)) return node;
  nodes.push_back(FeatureNode{std::string(text), 0, -1, {}});
  return nodes.back();
}

std::string GroupThousands(uint64_t v) {
  std::string digits = std::to_string(v);
  std::string out;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

}  // namespace

int IndexOfComponent(std::string_view name) { return Engine().components.ComponentNames.IndexOf(name); }

bool ComponentExists(std::string_view name) { return IndexOfComponent(name) != -1; }

bool IsComponentDeleted(std::string_view name) { return Engine().components.DeletedComponents.IndexOf(name) >= 0; }
bool IsComponentHidden(std::string_view name) { return Engine().components.HiddenComponents.IndexOf(name) >= 0; }
bool IsComponentLocked(std::string_view name) { return Engine().components.LockedComponents.IndexOf(name) >= 0; }

bool IsComponentOrParentHidden(std::string_view name) {
  return SelfOrParentListed(Engine().components.HiddenComponents, name);
}
bool IsComponentOrParentLocked(std::string_view name) {
  return SelfOrParentListed(Engine().components.LockedComponents, name);
}

bool IsComponentSelected(std::string_view name) {
  int index = IndexOfComponent(name);
  if (index < 0 || IsComponentDeleted(name)) return false;
  return TextToBool(SelectedEntry(index));
}

void SetComponentSelection(int index, bool selected) {
  if (index < 0 || index >= Engine().components.ComponentNames.Count()) return;
  PadTo(Engine().components.ComponentSelected, index);
  Engine().components.ComponentSelected.Put(index, BoolToText(selected));
}

void SelectComponent(std::string_view name, bool selected) { SetComponentSelection(IndexOfComponent(name), selected); }

void DefineComponent(std::string_view name, std::string_view description, bool selected) {
  int index = IndexOfComponent(name);
  const bool existed = index >= 0;
  if (existed) {
    if (int deleted = Engine().components.DeletedComponents.IndexOf(name); deleted >= 0)
      Engine().components.DeletedComponents.Delete(deleted);
  } else {
    index = Engine().components.ComponentNames.Add(name);
  }
  PadTo(Engine().components.ComponentDescriptions, index);
  if (IndexOfComponentSizeEntry(name) < 0) {
    Engine().components.ComponentSizes.Add(name);
    Engine().components.ComponentSizes.Add("0");
  }
  Engine().components.ComponentDescriptions.Put(index, description);
  // An earlier choice (an earlier definition, the installed state, the user) stays.
  PadTo(Engine().components.ComponentSelected, index);
  if (!existed || Engine().components.ComponentSelected[index].empty())
    Engine().components.ComponentSelected.Put(index, BoolToText(selected));
}

void ClearComponents() {
  for (winlib::TStringList* list : {&Engine().components.ComponentNames, &Engine().components.ComponentSelected,
                                    &Engine().components.ComponentDescriptions, &Engine().components.DeletedComponents,
                                    &Engine().components.HiddenComponents, &Engine().components.LockedComponents})
    list->Clear();
}

std::string GetComponentDescription(std::string_view name) {
  int index = IndexOfComponent(name);
  if (index < 0 || index >= Engine().components.ComponentDescriptions.Count()) return std::string();
  return Engine().components.ComponentDescriptions[index];
}

int IndexOfComponentSizeEntry(std::string_view name) {
  for (int k = 0; k < Engine().components.ComponentSizes.Count(); k += 2)
    if (winlib::AnsiSameText(Engine().components.ComponentSizes[k], name)) return k;
  return -1;
}

int64_t GetComponentSize(std::string_view name) {
  int entry = IndexOfComponentSizeEntry(name);
  if (entry < 0 || entry + 1 >= Engine().components.ComponentSizes.Count()) return 0;
  return StrToInt64(Engine().components.ComponentSizes[entry + 1]);
}

void SetComponentSize(std::string_view name, int64_t size) {
  int entry = IndexOfComponentSizeEntry(name);
  if (entry < 0) {
    Engine().components.ComponentSizes.Add(name);
    Engine().components.ComponentSizes.Add(std::to_string(size));
  } else if (entry + 1 < Engine().components.ComponentSizes.Count()) {
    Engine().components.ComponentSizes.Put(entry + 1, std::to_string(size));
  } else {
    Engine().components.ComponentSizes.Add(std::to_string(size));
  }
}

int64_t GetSelectedSize() {
  int64_t sum = 0;
  for (int k = 0; k < Engine().components.ComponentNames.Count(); ++k) {
    const std::string& name = Engine().components.ComponentNames[k];
    if (TextToBool(SelectedEntry(k)) && !IsComponentDeleted(name)) sum = WrappingAdd(sum, GetComponentSize(name));
  }
  return sum;
}

int64_t GetRequiredSpace() { return WrappingSub(GetSelectedSize(), Engine().components.InstalledSize); }

int64_t GetTargetFreeSpace(FreeBytesQuery freeBytes) {
  std::string target = GetVariableValue("TARGETDIR");
  if (target.empty() || freeBytes == nullptr) return -1;
  return freeBytes(target);
}

int64_t GetRemainingSpace(FreeBytesQuery freeBytes) {
  return WrappingSub(GetTargetFreeSpace(freeBytes), GetRequiredSpace());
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
  return (v < 0 ? "-" : "") + GroupThousands(magnitude) + " " + SetupMessage(unit);
}

std::string FormatComponentSize(std::string_view name) { return FormatSize(GetComponentSize(name)); }
std::string FormatRequiredSpace() { return FormatSize(GetRequiredSpace()); }
std::string FormatFreeSpace(FreeBytesQuery freeBytes) { return FormatSize(GetTargetFreeSpace(freeBytes)); }
std::string FormatRemainingSpace(FreeBytesQuery freeBytes) { return FormatSize(GetRemainingSpace(freeBytes)); }

std::vector<FeatureNode> FillFeatureTree() {
  std::vector<FeatureNode> roots;
  for (int i = 0; i < Engine().components.ComponentNames.Count(); ++i) {
    const std::string& name = Engine().components.ComponentNames[i];
    if (!IsShown(name)) continue;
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
    node->image = SelectedEntry(i) == "TRUE" ? 1 : 0;
    node->data = i + 1;
  }
  return roots;
}

std::vector<FeatureCheckItem> FillFeatureCheckList() {
  std::vector<FeatureCheckItem> items;
  for (int i = 0; i < Engine().components.ComponentNames.Count(); ++i) {
    const std::string& name = Engine().components.ComponentNames[i];
    if (name.find('\\') != std::string::npos || !IsShown(name)) continue;
    items.push_back(FeatureCheckItem{name, SelectedEntry(i) == "TRUE"});
  }
  return items;
}

void ReadFeatureCheckList(std::vector<FeatureCheckItem>& items) {
  for (FeatureCheckItem& item : items) {
    const std::string value = BoolToText(item.checked);
    for (int j = 0; j < Engine().components.ComponentNames.Count(); ++j) {
      const std::string& name = Engine().components.ComponentNames[j];
      if (!IsSelfOrBelow(name, item.text)) continue;
      if (!IsComponentOrParentLocked(name)) {
        PadTo(Engine().components.ComponentSelected, j);
        Engine().components.ComponentSelected.Put(j, value);
      }
      item.checked = SelectedEntry(j) == "TRUE";
    }
  }
}

}  // namespace pkw
