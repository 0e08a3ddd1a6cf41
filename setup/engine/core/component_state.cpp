/*
 * Keeps the component model over a ComponentState: entries holding a name, a description and a
 * recorded choice, lists of deleted, hidden and locked names, and a separate size table keyed by
 * name. Names nest with "\", and hidden or locked status also comes from any listed ancestor. A
 * component counts as selected only when it has a recorded choice to select and is not deleted;
 * the size sums, the feature tree and the check list all rest on that test. Size lines are read as
 * name and value pairs and written back with any unreadable value kept as text.
 */
#include "core/component_state.h"

#include <string>

#include "core/int_text.h"
#include "portable/string_list.h"

namespace pkw {

namespace {

// Sizes come from the script and may be anything; sums wrap instead of overflowing.
int64_t WrappingAdd(int64_t a, int64_t b) {
  // Going through uint64_t makes the sum wrap modulo 2^64, e.g. INT64_MAX + 1 gives INT64_MIN.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrappingSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The text before the last "\", '' when there is none.
std::string_view ParentName(std::string_view name) {
  // For "A\B\C" the parent is "A\B"; "A" has parent ''.
  size_t slash = name.rfind('\\');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

bool SelfOrParentListed(const winlib::TStringList& list, std::string_view name) {
  // Tries the name, then each ancestor in turn ("A\B\C", "A\B", "A"), and stops at '', so an empty
  // name matches nothing.
  for (std::string_view part = name; !part.empty(); part = ParentName(part))
    if (list.IndexOf(part) >= 0) return true;
  return false;
}

// The name equals the prefix or lies below it ("App" covers "App\Help", not "Apple").
bool IsSelfOrBelow(std::string_view name, std::string_view prefix) {
  // For "App\Help" against "App" the first three characters match regardless of case and position
  // 3 holds "\", so the result is true; for "Apple" position 3 is 'l', so false.
  if (name.size() < prefix.size() || !winlib::AnsiSameText(name.substr(0, prefix.size()), prefix)) return false;
  return name.size() == prefix.size() || name[prefix.size()] == '\\';
}

// A recorded choice to select; no choice reads as not selected.
bool Chosen(const Component& entry) { return entry.chosen && entry.selected; }

// Setting chosen is what later makes DefineComponent leave this selection alone.
void Choose(Component& entry, bool selected) {
  entry.selected = selected;
  entry.chosen = true;
}

// Shown in a tree or check list: not the predefined component, not deleted, not hidden.
bool IsShown(const ComponentState& c, const std::string& name) {
  return name != kPredefinedComponent && !IsComponentDeleted(c, name) && !IsComponentOrParentHidden(c, name);
}

// Matches a sibling by text regardless of case, or else appends a path-part node with data 0 and
// image -1; the returned reference stays valid only until that vector grows.
FeatureNode& FindOrAddNode(std::vector<FeatureNode>& nodes, std::string_view text) {
  for (FeatureNode& node : nodes)
    if (winlib::AnsiSameText(node.text, text)) return node;
  nodes.push_back(FeatureNode{std::string(text), 0, -1, {}});
  return nodes.back();
}

}  // namespace

// Linear search: the first entry whose name matches regardless of case wins.
int IndexOfComponent(const ComponentState& c, std::string_view name) {
  for (size_t k = 0; k < c.Entries.size(); ++k)
    if (winlib::AnsiSameText(c.Entries[k].name, name)) return static_cast<int>(k);
  return -1;
}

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
  // A deleted component reads as not selected even while its entry still records a choice.
  if (index < 0 || IsComponentDeleted(c, name)) return false;
  return Chosen(c.Entries[static_cast<size_t>(index)]);
}

void SetComponentSelection(ComponentState& c, int index, bool selected) {
  // An index of -1 from a failed lookup falls out here, so SelectComponent on an unknown name does
  // nothing.
  if (index < 0 || static_cast<size_t>(index) >= c.Entries.size()) return;
  Choose(c.Entries[static_cast<size_t>(index)], selected);
}

void SelectComponent(ComponentState& c, std::string_view name, bool selected) {
  SetComponentSelection(c, IndexOfComponent(c, name), selected);
}

void DefineComponent(ComponentState& c, std::string_view name, std::string_view description, bool selected) {
  int index = IndexOfComponent(c, name);
  // Redefining a name takes it off the deleted list, while a new name is appended unchosen so the
  // choice below applies.
  if (index >= 0) {
    if (int deleted = c.DeletedComponents.IndexOf(name); deleted >= 0) c.DeletedComponents.Delete(deleted);
  } else {
    index = static_cast<int>(c.Entries.size());
    c.Entries.push_back(Component{std::string(name), {}, false, false});
  }
  // A zero size entry is added only when none exists, so a size set or loaded earlier survives the
  // definition.
  if (IndexOfComponentSizeEntry(c, name) < 0) c.Sizes.push_back(ComponentSize{std::string(name), 0, {}});
  Component& entry = c.Entries[static_cast<size_t>(index)];
  entry.description.assign(description);
  // An earlier choice (an earlier definition, the installed state, the user) stays.
  if (!entry.chosen) Choose(entry, selected);
}

// Sizes and InstalledSize are kept, so sizes loaded from the installed state outlive a clear.
void ClearComponents(ComponentState& c) {
  c.Entries.clear();
  for (winlib::TStringList* list : {&c.DeletedComponents, &c.HiddenComponents, &c.LockedComponents}) list->Clear();
}

std::string GetComponentDescription(const ComponentState& c, std::string_view name) {
  int index = IndexOfComponent(c, name);
  return index < 0 ? std::string() : c.Entries[static_cast<size_t>(index)].description;
}

int IndexOfComponentSizeEntry(const ComponentState& c, std::string_view name) {
  for (size_t k = 0; k < c.Sizes.size(); ++k)
    if (winlib::AnsiSameText(c.Sizes[k].name, name)) return static_cast<int>(k);
  return -1;
}

int64_t GetComponentSize(const ComponentState& c, std::string_view name) {
  int entry = IndexOfComponentSizeEntry(c, name);
  // A name with no size entry counts as 0 bytes.
  if (entry < 0) return 0;
  const ComponentSize& size = c.Sizes[static_cast<size_t>(entry)];
  // Raises the conversion error with the entry's text.
  return size.unreadable ? StrToInt64(*size.unreadable) : size.bytes;
}

void SetComponentSize(ComponentState& c, std::string_view name, int64_t size) {
  int entry = IndexOfComponentSizeEntry(c, name);
  if (entry < 0)
    c.Sizes.push_back(ComponentSize{std::string(name), size, {}});
  else
    c.Sizes[static_cast<size_t>(entry)] = ComponentSize{c.Sizes[static_cast<size_t>(entry)].name, size, {}};
}

int64_t GetSelectedSize(const ComponentState& c) {
  int64_t sum = 0;
  for (const Component& entry : c.Entries)
    if (Chosen(entry) && !IsComponentDeleted(c, entry.name)) sum = WrappingAdd(sum, GetComponentSize(c, entry.name));
  return sum;
}

// E.g. 5000 selected and 8000 already installed gives -3000; negative results are passed on.
int64_t GetRequiredSpace(const ComponentState& c) { return WrappingSub(GetSelectedSize(c), c.InstalledSize); }

std::vector<FeatureNode> FillFeatureTree(const ComponentState& c) {
  std::vector<FeatureNode> roots;
  for (size_t i = 0; i < c.Entries.size(); ++i) {
    const Component& entry = c.Entries[i];
    if (!IsShown(c, entry.name)) continue;
    // Each part is looked up under the node of the part before it, so "Docs" and
    // "Tools\Docs" get nodes of their own; a parent defined later binds to its bare node.
    std::vector<FeatureNode>* level = &roots;
    FeatureNode* node = nullptr;
    std::string_view rest = entry.name;
    for (;;) {
      size_t slash = rest.find('\\');
      // The last part takes the whole rest, because substr with npos runs to the end.
      node = &FindOrAddNode(*level, rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
      level = &node->children;
    }
    node->image = Chosen(entry) ? 1 : 0;
    // Index + 1 keeps 0 free for nodes that only stand for a path part.
    node->data = static_cast<int>(i) + 1;
  }
  return roots;
}

std::vector<FeatureCheckItem> FillFeatureCheckList(const ComponentState& c) {
  std::vector<FeatureCheckItem> items;
  for (const Component& entry : c.Entries) {
    // Only top-level names, those with no "\", become check items.
    if (entry.name.find('\\') != std::string::npos || !IsShown(c, entry.name)) continue;
    items.push_back(FeatureCheckItem{entry.name, Chosen(entry)});
  }
  return items;
}

// Each item passes its check to its own component and every one below it; locked ones, by
// themselves or an ancestor, keep their choice. The item then shows the state of the last matching
// entry in Entries order, and it is left as it was when nothing matches.
void ReadFeatureCheckList(ComponentState& c, std::vector<FeatureCheckItem>& items) {
  for (FeatureCheckItem& item : items) {
    // Saved first because item.checked is overwritten inside the loop.
    const bool checked = item.checked;
    for (Component& entry : c.Entries) {
      if (!IsSelfOrBelow(entry.name, item.text)) continue;
      if (!IsComponentOrParentLocked(c, entry.name)) Choose(entry, checked);
      item.checked = Chosen(entry);
    }
  }
}

void AppendComponentSizeLines(ComponentState& c, const std::vector<std::string>& lines) {
  // Reads name and value pairs, ignoring a last unpaired line (three lines give one entry);
  // entries are appended without checking for a name already present.
  for (size_t k = 0; k + 1 < lines.size(); k += 2) {
    ComponentSize& size = c.Sizes.emplace_back(ComponentSize{lines[k], 0, {}});
    // Text that is not an integer is kept verbatim so it writes back unchanged and
    // GetComponentSize raises on it later.
    if (std::optional<int64_t> bytes = TryStrToInt64(lines[k + 1]))
      size.bytes = *bytes;
    else
      size.unreadable = lines[k + 1];
  }
}

std::vector<std::string> ComponentSizeLines(const ComponentState& c) {
  std::vector<std::string> lines;
  lines.reserve(c.Sizes.size() * 2);
  for (const ComponentSize& size : c.Sizes) {
    lines.push_back(size.name);
    // An unreadable value goes back out exactly as it was read.
    lines.push_back(size.unreadable ? *size.unreadable : std::to_string(size.bytes));
  }
  return lines;
}

}  // namespace pkw
