/*
 * Looks up, sets and removes the handler names hooked to a component's events, and finds
 * components by name.
 */
#include "forms/model/form_model.h"

#include <algorithm>

namespace pkw::forms {

std::string FormComponent::Hooked(std::string_view event) const {
  for (const auto& [e, h] : hooked)
    if (e == event) return h;
  return std::string();
}

void FormComponent::Hook(std::string_view event, std::string_view handler) {
  for (auto& [e, h] : hooked)
    if (e == event) {
      // Replaces an existing event's handler in place, so the list keeps its order.
      h = handler;
      return;
    }
  hooked.emplace_back(event, handler);
}

void FormComponent::Unhook(std::string_view event) {
  std::erase_if(hooked, [&](const auto& p) { return p.first == event; });
}

int FormModel::IndexOf(std::string_view name) const {
  for (size_t k = 0; k < components.size(); ++k)
    if (SameName(components[k].name, name)) return static_cast<int>(k);
  return -1;
}

FormComponent* FormModel::Find(std::string_view name) {
  const int k = IndexOf(name);
  // The pointer points into components and is invalidated when that vector reallocates.
  return k < 0 ? nullptr : &components[static_cast<size_t>(k)];
}

}  // namespace pkw::forms
