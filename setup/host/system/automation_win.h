#pragma once
// Late-bound automation on Win32: objects made from their ProgID and driven through IDispatch
// by member name, values carried as VARIANTs (Booleans, 32-bit integers, texts, SAFEARRAYs of
// VARIANT, objects), a container's elements through its IEnumVARIANT (_NewEnum). Every object
// keeps the calling thread in a COM apartment while it lives.
#include "seams/automation.h"

namespace pkw {

class WinAutomation : public IAutomation {
 public:
  AutomationObject CreateObject(std::string_view progId) override;
};

}  // namespace pkw
