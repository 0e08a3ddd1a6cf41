#pragma once
// ILightMode on Win32: the light-mode program written from this module's image and the given
// file, and the program's run through the shell on a worker thread.
#include "seams/light_mode.h"

namespace pkw {

class WinLightMode : public ILightMode {
 public:
  bool WriteLightModeProgram(std::string_view given, std::string_view target) override;
  bool IsLightModeProgramOf(std::string_view program, std::string_view given) override;
  int RunProgram(std::string_view file, std::string_view parameters,
                 const std::function<void(std::uintptr_t worker)>& waitStep) override;
};

}  // namespace pkw
