#pragma once
// The component model: named, nestable features ("Program", "Program\Help") with a selection,
// a description and a size, defined and changed by the script, shown in feature trees and
// check lists and saved with the installed state. The lists live in engine_state.h; names
// compare without regard to letter case except where noted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

// Defined selected at every start of a run; counted in the space sums but never shown.
inline constexpr std::string_view kPredefinedComponent = "QARN-PREDEF-COMPONENT";

// Sum of the sizes the installed state records as selected; subtracted from the space needed.
extern int64_t InstalledSize;

int IndexOfComponent(std::string_view name);
bool ComponentExists(std::string_view name);
bool IsComponentDeleted(std::string_view name);
bool IsComponentHidden(std::string_view name);
bool IsComponentLocked(std::string_view name);
bool IsComponentOrParentHidden(std::string_view name);
bool IsComponentOrParentLocked(std::string_view name);
bool IsComponentSelected(std::string_view name);
void SelectComponent(std::string_view name, bool selected);
void SetComponentSelection(int index, bool selected);
void DefineComponent(std::string_view name, std::string_view description, bool selected);
// Empties every component list except the sizes.
void ClearComponents();
std::string GetComponentDescription(std::string_view name);
// Raises EConvertError for a size entry that is no decimal integer.
int64_t GetComponentSize(std::string_view name);
// Selected, not deleted sizes minus InstalledSize.
int64_t GetRequiredSpace();
// Sum of the sizes of the selected, not deleted components (what InstalledSize is set to).
int64_t GetSelectedSize();
// -1 when TARGETDIR is empty; freeBytes answers for a path.
int64_t GetTargetFreeSpace(int64_t (*freeBytes)(std::string_view path));

// "0 bytes", "1,048,575 bytes", "5,120 KB", "-2,048 bytes"; units from the message table.
std::string FormatSize(int64_t bytes);
std::string FormatComponentSize(std::string_view name);
std::string FormatRequiredSpace();

// What a feature tree shows; the dialogs draw it.
struct FeatureNode {
  std::string text;
  int data = 0;    // the component's number (index + 1); 0 for a node that stands for a path part
  int image = -1;  // 1 selected, 0 not selected, -1 the tree's default (path parts)
  std::vector<FeatureNode> children;
};
std::vector<FeatureNode> FillFeatureTree();

struct FeatureCheckItem {
  std::string text;
  bool checked = false;
};
std::vector<FeatureCheckItem> FillFeatureCheckList();
// Takes the user's checks over; each item ends showing its component's entry (a locked
// component snaps its item back).
void ReadFeatureCheckList(std::vector<FeatureCheckItem>& items);

void RegisterComponentStatements();

}  // namespace pkw
