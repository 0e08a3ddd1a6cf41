#pragma once
// The component model: named, nestable features ("Program", "Program\Help") with a selection,
// a description and a size, defined and changed by the script, shown in feature trees and
// check lists and saved with the installed state. The model lives in engine_state.h
// (ComponentState); names compare without regard to letter case (code page 1252) except where
// noted. The size section may hold names that are never defined.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_state.h"

namespace pkw {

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

// Free bytes available to the caller on a path's drive (system/file_utils_win.h: GetDiskFreeBytes).
using FreeBytesQuery = int64_t (*)(std::string_view path);
// -1 when TARGETDIR (expanded) is empty; else what freeBytes answers for it.
int64_t GetTargetFreeSpace(const EngineState& state, FreeBytesQuery freeBytes);
int64_t GetRemainingSpace(const EngineState& state, FreeBytesQuery freeBytes);

// "0 bytes", "1,048,575 bytes", "5,120 KB", "-2,048 bytes"; units from the message table.
std::string FormatSize(const MessageState& messages, int64_t bytes);
std::string FormatComponentSize(const EngineState& state, std::string_view name);
std::string FormatRequiredSpace(const EngineState& state);
std::string FormatFreeSpace(const EngineState& state, FreeBytesQuery freeBytes);
std::string FormatRemainingSpace(const EngineState& state, FreeBytesQuery freeBytes);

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
