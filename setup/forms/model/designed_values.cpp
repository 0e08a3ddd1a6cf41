/*
 * Reads properties that a component keeps only in its unknown list. A property is found by name
 * with case folded, then read as a number, text, set or binary data. The fallback is returned when
 * the property is missing or holds another type.
 */
#include "forms/model/designed_values.h"

namespace pkw::forms {

const FormValue* DesignedValue(const FormComponent& c, std::string_view name) {
  // If the file set a name twice, the first one kept wins.
  for (const FormProperty& p : c.unknown)
    if (SameName(p.name, name)) return &p.value;
  return nullptr;
}

int64_t DesignedNumber(const FormComponent& c, std::string_view name, int64_t fallback) {
  const FormValue* v = DesignedValue(c, name);
  return v && v->IsInteger() ? v->integer : fallback;
}

std::string DesignedText(const FormComponent& c, std::string_view name, std::string_view fallback) {
  const FormValue* v = DesignedValue(c, name);
  // An identifier counts as text here, so enumerated values come back as their spelling.
  return v && (v->IsText() || v->type == ValueType::Ident) ? v->text : std::string(fallback);
}

std::vector<std::string> DesignedSet(const FormComponent& c, std::string_view name,
                                     const std::vector<std::string>& fallback) {
  const FormValue* v = DesignedValue(c, name);
  return v && v->type == ValueType::Set ? v->set : fallback;
}

std::string DesignedData(const FormComponent& c, std::string_view name) {
  const FormValue* v = DesignedValue(c, name);
  // A binary value's bytes are held in its text member.
  return v && v->type == ValueType::Binary ? v->text : std::string();
}

}  // namespace pkw::forms
