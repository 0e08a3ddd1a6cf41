#pragma once
// The component model: named, nestable features ("Program", "Program\Help") with a selection,
// a description and a size, defined and changed by the script, shown in feature trees and
// check lists and saved with the installed state. Names compare without regard to the code
// page's letter case except where noted. The size section may hold names that are never defined.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "portable/string_list.h"

namespace pkw {

// A defined component; its number is its index in ComponentState::Entries plus 1.
struct Component {
  std::string name;
  std::string description;
  bool selected = false;
  // False while no choice is recorded (a state file with fewer selections than names): the
  // component reads as not selected, and its next definition sets the choice.
  bool chosen = true;
};

// An entry of the size section. Its name need not be defined and may differ in case.
struct ComponentSize {
  std::string name;
  int64_t bytes = 0;
  // The entry's text when it is no integer: reading the size raises the conversion error,
  // and the state file keeps the text as it was.
  std::optional<std::string> unreadable;
};

// The component model: the components in order of definition, the size section, and the
// names marked deleted, locked or hidden. The marks are names, not flags on the components:
// a selections file replaces them whole, names not defined (yet) included; a hidden or locked
// name covers the components below it; and the state file keeps them in the order given.
struct ComponentState {
  std::vector<Component> Entries;
  std::vector<ComponentSize> Sizes;
  winlib::TStringList DeletedComponents;
  winlib::TStringList LockedComponents;
  winlib::TStringList HiddenComponents;
  // Sum of the sizes the installed state records as selected; subtracted from the space
  // needed.
  int64_t InstalledSize = 0;
};

// Defined selected at every start of a run; counted in the space sums but never shown
// (compared with case).
inline constexpr std::string_view kPredefinedComponent = "QARN-PREDEF-COMPONENT";

int IndexOfComponent(const ComponentState& c, std::string_view name);
bool ComponentExists(const ComponentState& c, std::string_view name);
bool IsComponentDeleted(const ComponentState& c, std::string_view name);
bool IsComponentHidden(const ComponentState& c, std::string_view name);
bool IsComponentLocked(const ComponentState& c, std::string_view name);
// The name or one of its "\"-parents is hidden / locked.
bool IsComponentOrParentHidden(const ComponentState& c, std::string_view name);
bool IsComponentOrParentLocked(const ComponentState& c, std::string_view name);
// False for a component that does not exist or is deleted.
bool IsComponentSelected(const ComponentState& c, std::string_view name);
// Nothing for a component that does not exist.
void SelectComponent(ComponentState& c, std::string_view name, bool selected);
// By index (a feature node's number minus 1); an index outside the components does nothing.
void SetComponentSelection(ComponentState& c, int index, bool selected);
// Creates the component, or brings a deleted one back and replaces its description; an
// existing selection is kept.
void DefineComponent(ComponentState& c, std::string_view name, std::string_view description, bool selected);
// Empties the components and the mark lists; the sizes stay.
void ClearComponents(ComponentState& c);
std::string GetComponentDescription(const ComponentState& c, std::string_view name);

// Index of the first size entry of the name in Sizes, or -1.
int IndexOfComponentSizeEntry(const ComponentState& c, std::string_view name);
// 0 without a size entry; raises EConvertError for a size entry that is no integer.
int64_t GetComponentSize(const ComponentState& c, std::string_view name);
// Replaces the name's size entry, or appends one.
void SetComponentSize(ComponentState& c, std::string_view name, int64_t size);
// Sum of the sizes of the selected, not deleted components (what InstalledSize is set to).
int64_t GetSelectedSize(const ComponentState& c);
// GetSelectedSize minus InstalledSize; negative when less is selected than is installed.
int64_t GetRequiredSpace(const ComponentState& c);

// The size section's text form (name line, size line, ...), as the install script and the
// state file hold it: the pairs appended (a name without its size line is dropped), and the
// pairs as lines.
void AppendComponentSizeLines(ComponentState& c, const std::vector<std::string>& lines);
std::vector<std::string> ComponentSizeLines(const ComponentState& c);

// What a feature tree shows; the dialogs draw it.
struct FeatureNode {
  std::string text;
  int data = 0;    // the component's number (index + 1); 0 for a node that stands for a path part
  int image = -1;  // 1 selected, 0 not selected, -1 the tree's default (path parts)
  std::vector<FeatureNode> children;
};
// The visible components as a tree of their name parts.
std::vector<FeatureNode> FillFeatureTree(const ComponentState& c);

struct FeatureCheckItem {
  std::string text;
  bool checked = false;
};
// The visible top-level components.
std::vector<FeatureCheckItem> FillFeatureCheckList(const ComponentState& c);
// Takes the user's checks over to each item's component and the components below it (locked
// ones keep their selection); each item ends showing the entry of the last of them, so a
// locked component snaps its item back.
void ReadFeatureCheckList(ComponentState& c, std::vector<FeatureCheckItem>& items);

}  // namespace pkw
