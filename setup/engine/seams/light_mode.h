#pragma once
// What "Run Light Mode Setup" asks of the system beyond its file moves (IFiles): the light-mode
// program written from the setup program's own image and a given file, and the program's run on
// a worker. The engine orders the steps and undoes them, so that the given file is never lost;
// native tests answer from an in-memory folder.
#include <cstdint>
#include <functional>
#include <string_view>

namespace pkw {

class ILightMode {
 public:
  virtual ~ILightMode() = default;
  // The running setup program's bytes up to its image end, then every byte of given, into
  // target, created new: an existing target is never overwritten. False on any failure, and
  // then nothing of target is left that this call made.
  virtual bool WriteLightModeProgram(std::string_view given, std::string_view target) = 0;
  // The program's bytes behind its image end are exactly the given file's bytes.
  virtual bool IsLightModeProgramOf(std::string_view program, std::string_view given) = 0;
  // Starts the program through the shell, shown, in its own folder, on a worker, and calls
  // waitStep with the worker on this thread until the program has ended. The result is the
  // program's exit code, -1 when the shell cannot start it.
  virtual int RunProgram(std::string_view file, std::string_view parameters,
                         const std::function<void(std::uintptr_t worker)>& waitStep) = 0;
};

}  // namespace pkw
