#pragma once
// A wizard page as data: the form and its components in component order, each with its class,
// name, position, texts, Hint, Tag and the values its class knows, plus the state the controls
// hold while the page lives (checks, selection, hooked handlers). The data exchange and the
// handlers work on this model; the control layer mirrors it into windows and back, so the
// whole behaviour is testable without a window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/model/form_classes.h"
#include "forms/stream/form_stream.h"

namespace pkw::forms {

// A node of a tree view: text, the feature number it stands for (0: none), its image.
struct TreeNode {
  std::string text;
  int data = 0;
  int image = -1;
  std::vector<TreeNode> children;
};

struct FormComponent {
  const ClassInfo* cls = nullptr;
  std::string name;
  int parent = -1;  // index of the parent component; -1: the form itself
  int left = 0, top = 0, width = 0, height = 0;
  std::string caption;  // Caption, or Text for edits and combo boxes
  std::string hint;
  int64_t tag = 0;
  bool visible = true, enabled = true, readOnly = false, checked = false;
  int tabOrder = -1;
  int64_t maxLength = 0;
  std::vector<std::string> items;  // Items.Strings, Lines.Strings
  int itemIndex = -1;
  std::string style;  // Style identifier (csDropDownList ...)
  int64_t min = 0, max = 100, position = 0;
  std::string picture;  // Picture.Data: class name as short string, then the graphic's bytes
  // The look: -1 (kNoColor) and empty or zero parts are the ones the file did not set.
  int64_t color = -1;
  std::string fontName;
  int64_t fontHeight = 0, fontSize = 0, fontColor = -1, fontCharset = -1;
  std::vector<std::string> fontStyle;
  bool fontStyleSet = false, transparent = false;
  int parentColor = -1;  // -1 as the class has it, 0 its own colour, 1 its container's
  std::string layout, brushStyle;
  int64_t brushColor = 0xFFFFFF, penColor = 0, penWidth = 1;  // a shape: white, drawn in black
  std::string alignment, kind, scrollBars, shapeType, borderStyle, editMask, passwordChar;
  std::string directory, fileName, mask, filter, activePage;
  bool wordWrap = false, multiSelect = false, stretch = false;
  bool isDefault = false, isCancel = false;  // a button that Enter / Esc presses
  bool scaled = true;                        // the page follows the screen's dots per inch
  int pixelsPerInch = 0;                     // the page's as designed; 0: not given (96)
  // Event property -> handler name, as the designer file gave them.
  std::vector<std::pair<std::string, std::string>> events;
  // Properties the class does not know: kept, not applied.
  std::vector<FormProperty> unknown;

  // ---- State while the page lives ----
  std::vector<bool> itemChecked;   // check list boxes
  std::vector<bool> itemSelected;  // multi-select list boxes
  std::vector<TreeNode> nodes;     // tree views
  std::vector<int> selectedPath;   // selected tree node as child indexes from the top; empty: none
  // Handlers hooked by the data exchange, by event ("OnClick" -> "Button1Click").
  std::vector<std::pair<std::string, std::string>> hooked;
  bool scrollGate = false;  // the read-only text's scroll gate is hooked
  int starts = 0;           // an animation: the fills that started it (each plays it from the start)

  std::string Hooked(std::string_view event) const;
  void Hook(std::string_view event, std::string_view handler);
  void Unhook(std::string_view event);
};

struct FormModel {
  std::string file;    // the designer file's name without folder (the form's Hint)
  FormComponent form;  // the page itself (cls = TForm)
  std::vector<FormComponent> components;

  // -1 when none (letter case ignored).
  int IndexOf(std::string_view name) const;
  FormComponent* Find(std::string_view name);
};

class FormModelError : public winlib::RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

// Builds the page from the object tree. A class outside the registered ones or an event bound
// to a handler the page does not publish fails with FormModelError naming file and offset.
FormModel BuildFormModel(const FormObject& root, std::string_view file);
// Reads the designer file's bytes (any of its three forms) and builds the page.
FormModel LoadFormModel(std::string_view bytes, std::string_view file);

// Field access by property name, as the rules use it: the value as text ("True"/"False" for
// Booleans, as the designer writes them; decimal for numbers, items joined by CR LF). False when the class has no such
// property or the text does not convert.
bool GetProperty(const FormComponent& c, std::string_view property, std::string& value);
bool SetProperty(FormComponent& c, std::string_view property, std::string_view value);

}  // namespace pkw::forms
