/*
 * Lets rules read and write component fields by property name, in the designer's text forms. Both
 * directions first look the name up in the component's class with FindProperty, so a field the
 * class does not declare cannot be reached, and a component without a class fails. GetProperty
 * writes numbers in decimal, Booleans as True or False, and item lists with CR LF after each line.
 * SetProperty tries the integer fields through SetIntegerField first, which also reports whether
 * the field takes an integer at all, then handles texts, Booleans and item lists itself.
 */
#include "forms/model/form_model.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

// The rules' access to a component's fields by property name, in the texts the designer writes.
namespace pkw::forms {

namespace {

// Clamps to the 32-bit range, so 5000000000 stored into Left becomes 2147483647.
int ToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool ParseInt(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  const char* first = text.data();
  // from_chars rejects a leading plus, so one plus sign is skipped here.
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), out);
  // The whole text must be consumed, so "12 " and "12x" fail, as does a number outside the int64_t
  // range.
  return ec == std::errc() && end == text.data() + text.size();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  // Each line, the last one included, is followed by CR LF: {"a","b"} gives "a\r\nb\r\n".
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find_first_of("\r\n", p);
    if (e == std::string_view::npos) e = text.size();
    lines.emplace_back(text.substr(p, e - p));
    // A CR LF pair ends one line, and a lone CR or LF also ends one. So "a\n\nb" gives a, an empty
    // line and b, while a trailing break adds no empty line.
    if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
    p = e + 1;
  }
  return lines;
}

}  // namespace

bool GetProperty(const FormComponent& c, std::string_view property, std::string& value) {
  const PropertyDef* def = c.cls ? FindProperty(*c.cls, property) : nullptr;
  if (!def) return false;
  // The designer's identifiers, which rule files compare against.
  const auto b = [](bool v) { return std::string(v ? "True" : "False"); };
  switch (def->field) {
    case Field::Left:
      value = std::to_string(c.left);
      break;
    case Field::Top:
      value = std::to_string(c.top);
      break;
    case Field::Width:
    // ClientWidth and Width share one field, so both read the same number.
    case Field::ClientWidth:
      value = std::to_string(c.width);
      break;
    case Field::Height:
    case Field::ClientHeight:
      value = std::to_string(c.height);
      break;
    case Field::Caption:
    case Field::Text:
      value = c.caption;
      break;
    case Field::Hint:
      value = c.hint;
      break;
    case Field::Tag:
      value = std::to_string(c.tag);
      break;
    case Field::Visible:
      value = b(c.visible);
      break;
    case Field::Enabled:
      value = b(c.enabled);
      break;
    case Field::ReadOnly:
      value = b(c.readOnly);
      break;
    case Field::Checked:
      value = b(c.checked);
      break;
    case Field::TabOrder:
      value = std::to_string(c.tabOrder);
      break;
    case Field::MaxLength:
      value = std::to_string(c.maxLength);
      break;
    case Field::Items:
    case Field::Lines:
      value = Joined(c.items);
      break;
    case Field::ItemIndex:
      value = std::to_string(c.itemIndex);
      break;
    case Field::Min:
    case Field::MinValue:
      value = std::to_string(c.min);
      break;
    case Field::Max:
    case Field::MaxValue:
      value = std::to_string(c.max);
      break;
    case Field::Position:
    case Field::Progress:
      value = std::to_string(c.position);
      break;
    case Field::Style:
      value = c.style;
      break;
    // Fields the class declares but this switch leaves out, such as the look fields, report false
    // and leave value untouched.
    default:
      return false;
  }
  return true;
}

namespace {

// A field that takes an integer, set when value is one: whether it was; nullopt when the field
// takes no integer. Narrow fields take the value clamped.
std::optional<bool> SetIntegerField(FormComponent& c, Field field, std::string_view value) {
  int* narrow = nullptr;
  int64_t* wide = nullptr;
  switch (field) {
    case Field::Left:
      narrow = &c.left;
      break;
    case Field::Top:
      narrow = &c.top;
      break;
    case Field::Width:
    case Field::ClientWidth:
      narrow = &c.width;
      break;
    case Field::Height:
    case Field::ClientHeight:
      narrow = &c.height;
      break;
    case Field::TabOrder:
      narrow = &c.tabOrder;
      break;
    case Field::ItemIndex:
      narrow = &c.itemIndex;
      break;
    case Field::Tag:
      wide = &c.tag;
      break;
    case Field::MaxLength:
      wide = &c.maxLength;
      break;
    case Field::Min:
    case Field::MinValue:
      wide = &c.min;
      break;
    case Field::Max:
    case Field::MaxValue:
      wide = &c.max;
      break;
    case Field::Position:
    case Field::Progress:
      wide = &c.position;
      break;
    default:
      return std::nullopt;
  }
  int64_t n = 0;
  // Text that is not an integer leaves the field unchanged and reports false.
  if (!ParseInt(value, n)) return false;
  if (narrow)
    *narrow = ToInt(n);
  else
    *wide = n;
  return true;
}

}  // namespace

bool SetProperty(FormComponent& c, std::string_view property, std::string_view value) {
  const PropertyDef* def = c.cls ? FindProperty(*c.cls, property) : nullptr;
  if (!def) return false;
  // An integer field ends here, reporting whether its text parsed.
  if (const std::optional<bool> set = SetIntegerField(c, def->field, value)) return *set;
  // Case is ignored for TRUE, and -1 also counts as true; any other text, "1" included, sets
  // false.
  const bool truth = SameName(value, "TRUE") || value == "-1";
  switch (def->field) {
    case Field::Caption:
    case Field::Text:
      c.caption = value;
      break;
    case Field::Hint:
      c.hint = value;
      break;
    case Field::Visible:
      c.visible = truth;
      break;
    case Field::Enabled:
      c.enabled = truth;
      break;
    case Field::ReadOnly:
      c.readOnly = truth;
      break;
    case Field::Checked:
      c.checked = truth;
      break;
    case Field::Items:
    case Field::Lines:
      // Replaces the whole list; empty text leaves it empty.
      c.items = SplitLines(value);
      break;
    case Field::Style:
      c.style = value;
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace pkw::forms
