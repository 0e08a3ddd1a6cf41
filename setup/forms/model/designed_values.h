#pragma once
// Properties a control's look reads as the designer file gave them, where the page model keeps
// no field of its own (a button's glyph layout, a form's border icons, an animation's common
// clip...): found among the component's kept properties by name, letter case ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/model/form_model.h"

namespace pkw::forms {

// nullptr when the file did not set it.
const FormValue* DesignedValue(const FormComponent& c, std::string_view name);
// An integer property; fallback when unset or no integer.
int64_t DesignedNumber(const FormComponent& c, std::string_view name, int64_t fallback);
// An identifier or text property; fallback when unset.
std::string DesignedText(const FormComponent& c, std::string_view name, std::string_view fallback = {});
// A set property's members; fallback when unset.
std::vector<std::string> DesignedSet(const FormComponent& c, std::string_view name,
                                     const std::vector<std::string>& fallback);
// The binary data of a property ('' when unset).
std::string DesignedData(const FormComponent& c, std::string_view name);

}  // namespace pkw::forms
