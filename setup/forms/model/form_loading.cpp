#include <algorithm>
#include <cctype>
#include <charconv>

#include "forms/model/form_look.h"
#include "forms/model/form_model.h"

// The page model built from a designer file: each property given to its field, the look's to the
// look, the events to their handlers.
namespace pkw::forms {

namespace {

[[noreturn]] void Fail(std::string_view file, size_t offset, const std::string& what) {
  throw FormModelError("Error reading designer file \"" + std::string(file) + "\" at offset " + std::to_string(offset) +
                       ": " + what);
}

// What a value gives for each kind of field; a value of another type leaves the field as is.
bool AsInt(const FormValue& v, int64_t& out) {
  if (!v.IsInteger()) return false;
  out = v.integer;
  return true;
}
bool AsBool(const FormValue& v, bool& out) {
  if (v.type != ValueType::True && v.type != ValueType::False) {
    if (v.type == ValueType::Ident && (v.text == "cbChecked" || v.text == "cbUnchecked")) {
      out = v.text == "cbChecked";
      return true;
    }
    return false;
  }
  out = v.type == ValueType::True;
  return true;
}
bool AsText(FormValue& v, std::string& out) {
  if (!v.IsText() && v.type != ValueType::Ident) return false;
  out = std::move(v.text);
  return true;
}
int ToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The component's text field behind f; nullptr when f is no plain text.
std::string* TextField(FormComponent& c, Field f) {
  switch (f) {
    case Field::Caption:
    case Field::Text:
      return &c.caption;
    case Field::Hint:
      return &c.hint;
    case Field::Style:
      return &c.style;
    case Field::FontName:
      return &c.fontName;
    case Field::Alignment:
      return &c.alignment;
    case Field::Kind:
      return &c.kind;
    case Field::ScrollBars:
      return &c.scrollBars;
    case Field::ActivePage:
      return &c.activePage;
    case Field::PasswordChar:
      return &c.passwordChar;
    case Field::EditMask:
      return &c.editMask;
    case Field::ShapeType:
      return &c.shapeType;
    case Field::BorderStyle:
      return &c.borderStyle;
    case Field::Directory:
      return &c.directory;
    case Field::FileName:
      return &c.fileName;
    case Field::Mask:
      return &c.mask;
    case Field::Filter:
      return &c.filter;
    default:
      return nullptr;
  }
}

// The component's truth or whole-number field behind f; nullptr when f is neither.
bool* BoolField(FormComponent& c, Field f) {
  switch (f) {
    case Field::Visible:
      return &c.visible;
    case Field::Enabled:
      return &c.enabled;
    case Field::ReadOnly:
      return &c.readOnly;
    case Field::Checked:
      return &c.checked;
    case Field::WordWrap:
      return &c.wordWrap;
    case Field::MultiSelect:
      return &c.multiSelect;
    case Field::Stretch:
      return &c.stretch;
    case Field::Default:
      return &c.isDefault;
    case Field::Cancel:
      return &c.isCancel;
    case Field::Scaled:
      return &c.scaled;
    default:
      return nullptr;
  }
}

int64_t* NumberField(FormComponent& c, Field f) {
  switch (f) {
    case Field::Tag:
      return &c.tag;
    case Field::MaxLength:
      return &c.maxLength;
    case Field::Min:
    case Field::MinValue:
      return &c.min;
    case Field::Max:
    case Field::MaxValue:
      return &c.max;
    case Field::Position:
    case Field::Progress:
      return &c.position;
    case Field::FontHeight:
      return &c.fontHeight;
    default:
      return nullptr;
  }
}

// The component's int field (clamped on reading) behind f; nullptr when none.
int* IntField(FormComponent& c, Field f) {
  switch (f) {
    case Field::Left:
      return &c.left;
    case Field::Top:
      return &c.top;
    case Field::Width:
    case Field::ClientWidth:
      return &c.width;
    case Field::Height:
    case Field::ClientHeight:
      return &c.height;
    case Field::TabOrder:
      return &c.tabOrder;
    case Field::ItemIndex:
      return &c.itemIndex;
    case Field::PixelsPerInch:
      return &c.pixelsPerInch;
    default:
      return nullptr;
  }
}

// Texts are moved out of the value: the object tree is read for this model alone.
void Apply(FormComponent& c, Field f, FormValue& v) {
  int64_t n = 0;
  if (std::string* text = TextField(c, f)) {
    AsText(v, *text);
  } else if (bool* truth = BoolField(c, f)) {
    AsBool(v, *truth);
  } else if (int64_t* number = NumberField(c, f)) {
    AsInt(v, *number);
  } else if (int* small = IntField(c, f)) {
    if (AsInt(v, n)) *small = ToInt(n);
  } else if (f == Field::Items || f == Field::Lines) {
    if (v.type != ValueType::List) return;
    c.items.clear();
    c.items.reserve(v.list.size());
    for (FormValue& item : v.list)
      if (item.IsText()) c.items.push_back(std::move(item.text));
  } else if (f == Field::Picture) {
    if (v.type == ValueType::Binary) c.picture = std::move(v.text);
  } else if (f == Field::FontStyle) {
    if (v.type == ValueType::Set) c.fontStyle = std::move(v.set), c.fontStyleSet = true;
  } else {
    ApplyLookProperty(c, f, v);  // colours, the font's colour, charset and size, brush and pen
  }
}

bool IsEventProperty(const FormProperty& p) {
  return p.name.size() > 2 && (p.name[0] == 'O' || p.name[0] == 'o') && (p.name[1] == 'n' || p.name[1] == 'N') &&
         std::isupper(static_cast<unsigned char>(p.name[2])) && p.value.type == ValueType::Ident;
}

void ApplyProperties(FormComponent& c, FormObject& o, std::string_view file) {
  for (FormProperty& p : o.properties) {
    if (IsEventProperty(p)) {
      if (!IsPublishedHandler(p.value.text))
        Fail(file, p.offset, "unknown handler \"" + p.value.text + "\" for " + p.name);
      if (HasEvent(*c.cls, p.name))
        c.events.emplace_back(std::move(p.name), std::move(p.value.text));
      else
        c.unknown.push_back(std::move(p));
      continue;
    }
    if (const PropertyDef* def = FindProperty(*c.cls, p.name))
      Apply(c, def->field, p.value);
    else
      c.unknown.push_back(std::move(p));
  }
}

void AddChildren(FormModel& m, FormObject& o, int parent, std::string_view file) {
  for (FormObject& child : o.children) {
    const ClassInfo* cls = FindClass(child.className);
    if (!cls || cls == &FormClass()) Fail(file, child.offset, "unknown class \"" + child.className + "\"");
    FormComponent& c = m.components.emplace_back();
    c.cls = cls;
    c.name = std::move(child.name);
    c.parent = parent;
    ApplyProperties(c, child, file);
    AddChildren(m, child, static_cast<int>(m.components.size()) - 1, file);
  }
}

size_t CountObjects(const FormObject& o) {
  size_t n = o.children.size();
  for (const FormObject& c : o.children) n += CountObjects(c);
  return n;
}

std::string FileNamePart(std::string_view path) {
  const size_t slash = path.find_last_of("\\/:");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The model from a tree read for it alone: its values are moved, not copied.
FormModel BuildFromReadTree(FormObject& root, std::string_view file) {
  FormModel m;
  m.file = FileNamePart(file);
  m.form.cls = &FormClass();
  // The page's own defaults, which the designer file replaces.
  m.form.caption = "PoolTemplate";
  m.form.width = 462;
  m.form.height = 181;
  ApplyProperties(m.form, root, file);
  m.form.name.clear();  // the root's Name is cleared before loading
  m.form.hint = m.file;
  // The handlers of the events the designer file names are the ones the page starts with.
  m.form.hooked = m.form.events;
  m.components.reserve(CountObjects(root));
  AddChildren(m, root, -1, file);
  for (FormComponent& c : m.components) {
    c.hooked = c.events;
    c.itemChecked.assign(c.items.size(), false);
    c.itemSelected.assign(c.items.size(), false);
  }
  return m;
}

}  // namespace

FormModel BuildFormModel(const FormObject& root, std::string_view file) {
  FormObject copy = root;
  return BuildFromReadTree(copy, file);
}

FormModel LoadFormModel(std::string_view bytes, std::string_view file) {
  try {
    FormObject root = ReadDesignerFile(bytes, file);
    return BuildFromReadTree(root, file);
  } catch (const FormStreamError& e) {
    throw FormModelError(e.what());
  }
}

}  // namespace pkw::forms
