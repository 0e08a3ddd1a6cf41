/*
 * Turns a designer file's object tree into a flat FormModel. The root's properties go onto the
 * form component, and the children follow depth-first, each holding its parent's index. Properties
 * are mapped through the class catalogue onto typed fields, and values of the wrong type are
 * ignored. Event properties must name a published handler and are kept as events only when the
 * class has that event; every other unmatched property is kept as unknown. Each component's hooked
 * list starts as its events and is then changed through Hook and Unhook.
 */
#include "form_model.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pkw::forms {

namespace {

// The offset is the one recorded on the failing property or object, so the message points into the
// designer file.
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
// Accepts the True and False values, or the identifiers cbChecked and cbUnchecked. Any other
// identifier returns false and leaves the field as it was.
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
// Moves the text out, so each value can be applied only once; identifiers are taken as text.
bool AsText(FormValue& v, std::string& out) {
  if (!v.IsText() && v.type != ValueType::Ident) return false;
  out = std::move(v.text);
  return true;
}
// Clamps to the int range: 5000000000 becomes 2147483647.
int ToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Texts are moved out of the value: the object tree is read for this model alone.
void Apply(FormComponent& c, Field f, FormValue& v) {
  int64_t n = 0;
  switch (f) {
    case Field::Left:
      if (AsInt(v, n)) c.left = ToInt(n);
      break;
    case Field::Top:
      if (AsInt(v, n)) c.top = ToInt(n);
      break;
    // The form's ClientWidth and ClientHeight land in the same fields as Width and Height, so
    // whichever comes later in the file wins.
    case Field::Width:
    case Field::ClientWidth:
      if (AsInt(v, n)) c.width = ToInt(n);
      break;
    case Field::Height:
    case Field::ClientHeight:
      if (AsInt(v, n)) c.height = ToInt(n);
      break;
    case Field::Caption:
    case Field::Text:
      AsText(v, c.caption);
      break;
    case Field::Hint:
      AsText(v, c.hint);
      break;
    // These int64 fields take the value unclamped, unlike the int fields above.
    case Field::Tag:
      AsInt(v, c.tag);
      break;
    case Field::Visible:
      AsBool(v, c.visible);
      break;
    case Field::Enabled:
      AsBool(v, c.enabled);
      break;
    case Field::ReadOnly:
      AsBool(v, c.readOnly);
      break;
    case Field::Checked:
      AsBool(v, c.checked);
      break;
    case Field::TabOrder:
      if (AsInt(v, n)) c.tabOrder = ToInt(n);
      break;
    case Field::MaxLength:
      AsInt(v, c.maxLength);
      break;
    case Field::Items:
    case Field::Lines:
      // A list replaces the items entirely. Entries that are not text are dropped, so later
      // indexes can shift against the file.
      if (v.type == ValueType::List) {
        c.items.clear();
        c.items.reserve(v.list.size());
        for (FormValue& item : v.list)
          if (item.IsText()) c.items.push_back(std::move(item.text));
      }
      break;
    case Field::ItemIndex:
      if (AsInt(v, n)) c.itemIndex = ToInt(n);
      break;
    case Field::Style:
      AsText(v, c.style);
      break;
    case Field::Min:
    case Field::MinValue:
      AsInt(v, c.min);
      break;
    case Field::Max:
    case Field::MaxValue:
      AsInt(v, c.max);
      break;
    case Field::Position:
    case Field::Progress:
      AsInt(v, c.position);
      break;
    case Field::Picture:
      if (v.type == ValueType::Binary) c.picture = std::move(v.text);
      break;
    case Field::Color:
    case Field::FontColor:
    case Field::FontCharset:
    case Field::FontSize:
    case Field::ParentFont:
    case Field::ParentColor:
    case Field::Transparent:
    case Field::Layout:
    case Field::BrushColor:
    case Field::BrushStyle:
    case Field::PenColor:
    case Field::PenWidth:
      ApplyLookProperty(c, f, v);
      break;
    case Field::FontName:
      AsText(v, c.fontName);
      break;
    case Field::FontHeight:
      AsInt(v, c.fontHeight);
      break;
    case Field::FontStyle:
      // Only a set value counts; fontStyleSet records that the file gave one.
      if (v.type == ValueType::Set) c.fontStyle = std::move(v.set), c.fontStyleSet = true;
      break;
    case Field::Alignment:
      AsText(v, c.alignment);
      break;
    case Field::WordWrap:
      AsBool(v, c.wordWrap);
      break;
    case Field::Kind:
      AsText(v, c.kind);
      break;
    case Field::ScrollBars:
      AsText(v, c.scrollBars);
      break;
    case Field::MultiSelect:
      AsBool(v, c.multiSelect);
      break;
    case Field::ActivePage:
      AsText(v, c.activePage);
      break;
    case Field::PasswordChar:
      AsText(v, c.passwordChar);
      break;
    case Field::EditMask:
      AsText(v, c.editMask);
      break;
    case Field::ShapeType:
      AsText(v, c.shapeType);
      break;
    case Field::BorderStyle:
      AsText(v, c.borderStyle);
      break;
    case Field::Directory:
      AsText(v, c.directory);
      break;
    case Field::FileName:
      AsText(v, c.fileName);
      break;
    case Field::Mask:
      AsText(v, c.mask);
      break;
    case Field::Filter:
      AsText(v, c.filter);
      break;
    case Field::Stretch:
      AsBool(v, c.stretch);
      break;
  }
}

// "On" or "on" in either case, then an uppercase letter, with an identifier as the value. "OnClick
// = Button1Click" qualifies; "Online" does not, and "On" alone is too short.
bool IsEventProperty(const FormProperty& p) {
  return p.name.size() > 2 && (p.name[0] == 'O' || p.name[0] == 'o') && (p.name[1] == 'n' || p.name[1] == 'N') &&
         std::isupper(static_cast<unsigned char>(p.name[2])) && p.value.type == ValueType::Ident;
}

void ApplyProperties(FormComponent& c, FormObject& o, std::string_view file) {
  for (FormProperty& p : o.properties) {
    if (IsEventProperty(p)) {
      // The handler is checked even when the class lacks the event; such a pair goes to unknown
      // instead of events.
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

// Depth-first preorder: each child is appended before its own children, which get its index as
// their parent.
void AddChildren(FormModel& m, FormObject& o, int parent, std::string_view file) {
  for (FormObject& child : o.children) {
    const ClassInfo* cls = FindClass(child.className);
    // A child must be a registered class; the form class is refused as a child.
    if (!cls || cls == &FormClass()) Fail(file, child.offset, "unknown class \"" + child.className + "\"");
    FormComponent& c = m.components.emplace_back();
    c.cls = cls;
    c.name = std::move(child.name);
    c.parent = parent;
    ApplyProperties(c, child, file);
    AddChildren(m, child, static_cast<int>(m.components.size()) - 1, file);
  }
}

// Counts every descendant but not the root itself, which is exactly the number of components.
size_t CountObjects(const FormObject& o) {
  size_t n = o.children.size();
  for (const FormObject& c : o.children) n += CountObjects(c);
  return n;
}

// Keeps what follows the last \, / or :, so "forms\page1.bin" gives "page1.bin" and "C:x" gives
// "x".
std::string FileNamePart(std::string_view path) {
  const size_t slash = path.find_last_of("\\/:");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// An empty string when nothing is hooked to the event.
std::string FormComponent::Hooked(std::string_view event) const {
  for (const auto& [e, h] : hooked)
    if (e == event) return h;
  return std::string();
}

// Replaces the handler of an event already hooked, otherwise appends one, so Hook never adds a
// second entry for an event.
void FormComponent::Hook(std::string_view event, std::string_view handler) {
  for (auto& [e, h] : hooked)
    if (e == event) {
      h = handler;
      return;
    }
  hooked.emplace_back(event, handler);
}

// Removes every entry for the event; an event not hooked is a no-op.
void FormComponent::Unhook(std::string_view event) {
  std::erase_if(hooked, [&](const auto& p) { return p.first == event; });
}

// The first case-insensitive match, or -1; the form itself is not in components, so it is never
// found here.
int FormModel::IndexOf(std::string_view name) const {
  for (size_t k = 0; k < components.size(); ++k)
    if (SameName(components[k].name, name)) return static_cast<int>(k);
  return -1;
}

FormComponent* FormModel::Find(std::string_view name) {
  const int k = IndexOf(name);
  return k < 0 ? nullptr : &components[static_cast<size_t>(k)];
}

namespace {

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
  // RefreshText in page_refresh.cpp uses this hint as the form's lookup key for its texts.
  m.form.hint = m.file;
  // The handlers of the events the designer file names are the ones the page starts with.
  m.form.hooked = m.form.events;
  // Reserving the exact count means AddChildren's emplace_back never reallocates while it builds.
  m.components.reserve(CountObjects(root));
  AddChildren(m, root, -1, file);
  for (FormComponent& c : m.components) {
    c.hooked = c.events;
    // Check and selection flags start all false, one per item, so the handlers can index them
    // against items.
    c.itemChecked.assign(c.items.size(), false);
    c.itemSelected.assign(c.items.size(), false);
  }
  return m;
}

}  // namespace

FormModel BuildFormModel(const FormObject& root, std::string_view file) {
  // BuildFromReadTree moves texts out of the tree, so it gets a copy and the caller's tree stays
  // whole.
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
