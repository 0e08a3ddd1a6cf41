#pragma once
// The control classes a wizard page may hold, read from their catalogue (control_classes.def):
// the ancestry the data exchange relies on (a TBitBtn is a TButton; a TMaskEdit and a TRichEdit
// are not a TEdit or TMemo), the window kind each becomes, and one property table per class:
// the reader applies designer values through it, the data exchange and the rules read and write
// the same fields by name; and its look flags. The exchange and the control layer take their columns of the same
// rows, by `row`.
#include <cstdint>
#include <string_view>
#include <vector>

#include "portable/string_list.h"

namespace pkw::forms {

// The window kind of a class in the control layer.
enum class ControlKind {
  Form,
  Label,
  Edit,
  MaskEdit,
  Memo,
  RichEdit,
  Button,
  CheckBox,
  RadioButton,
  ListBox,
  CheckListBox,
  ComboBox,
  GroupBox,
  Panel,
  Bevel,
  Shape,
  Image,
  StaticText,
  Gauge,
  ProgressBar,
  PageControl,
  TabSheet,
  TrackBar,
  UpDown,
  TreeView,
  HtmlViewer,
  FileList,
  DirectoryList,
  DriveCombo,
  FilterCombo,
  ShellTree,
  ShellList,
  ShellCombo,
  NonVisual,
};

// The typed fields of a component that properties map to.
enum class Field {
  Left,
  Top,
  Width,
  Height,
  Caption,
  Text,
  Hint,
  Tag,
  Visible,
  Enabled,
  ReadOnly,
  Checked,
  TabOrder,
  MaxLength,
  Items,
  Lines,
  ItemIndex,
  Style,
  Min,
  Max,
  Position,
  Picture,
  Color,
  FontName,
  FontHeight,
  FontStyle,
  Alignment,
  WordWrap,
  Kind,
  ScrollBars,
  MultiSelect,
  ActivePage,
  PasswordChar,
  EditMask,
  ShapeType,
  BorderStyle,
  ClientWidth,
  ClientHeight,
  Progress,
  MinValue,
  MaxValue,
  Directory,
  FileName,
  Mask,
  Filter,
  Stretch,
  Default,
  Cancel,
  PixelsPerInch,
  Scaled,
  FontColor,
  FontCharset,
  FontSize,
  ParentFont,
  ParentColor,
  Transparent,
  Layout,
  BrushColor,
  BrushStyle,
  PenColor,
  PenWidth,
};

// The look column of the catalogue: what a class is on screen beside its window kind.
struct Look {
  static constexpr unsigned None = 0;
  static constexpr unsigned Backdrop = 1u << 0;     // lies behind its siblings: frames, panels, pictures
  static constexpr unsigned OnContainer = 1u << 1;  // drawn on its container's colour unless it says otherwise
  static constexpr unsigned Ground = 1u << 2;       // a control laid wholly on it shows its colour
};

struct PropertyDef {
  std::string_view name;
  Field field;
};

struct ClassInfo {
  std::string_view name;
  const ClassInfo* parent;  // nullptr at the top
  ControlKind kind;
  unsigned look = Look::None;            // Look flags
  std::vector<PropertyDef> properties;   // this class's own; parents' are inherited
  std::vector<std::string_view> events;  // event properties this class (and its parents) has
  int row = -1;  // the class's place among the registered classes (control_classes.def); -1: none
};

// Names in designer files compared as the reader compares them: ASCII letters folded (the
// names are identifiers).
inline bool SameName(std::string_view a, std::string_view b) { return winlib::AsciiSameText(a, b); }

// The 39 classes a designer file may name, in their registration order.
const std::vector<const ClassInfo*>& RegisteredClasses();
// nullptr when the name is none of them (letter case ignored). The form class is found too.
const ClassInfo* FindClass(std::string_view name);
// The class of the page itself.
const ClassInfo& FormClass();
// The class or one of its ancestors is named name.
bool IsA(const ClassInfo& cls, std::string_view name);
// The class's own or inherited property of that name (letter case ignored); nullptr when none.
const PropertyDef* FindProperty(const ClassInfo& cls, std::string_view name);
bool HasEvent(const ClassInfo& cls, std::string_view eventName);

// The page's published handlers, by which event properties bind.
const std::vector<std::string_view>& PublishedHandlers();
bool IsPublishedHandler(std::string_view name);

}  // namespace pkw::forms
