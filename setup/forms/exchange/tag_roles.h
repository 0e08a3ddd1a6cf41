#pragma once
// The roles a control's Tag gives it, one constant per line of tag_roles.def (which the
// builder's guide lists too), so a role is tested by name and documented in one place.

namespace pkw::forms {

#define PKW_TAG_ROLE(controls, tag, name, role) inline constexpr int name = tag;
#include "forms/exchange/tag_roles.def"
#undef PKW_TAG_ROLE

}  // namespace pkw::forms
