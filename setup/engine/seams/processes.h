#pragma once
// Programs and services as the engine reaches them: the running processes, the top-level
// windows "Terminate Program" asks to close, and service states. The engine does the matching;
// the seam only lists and acts, so the statements' rules are tested with a fake.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

struct TopLevelWindow {
  std::uintptr_t handle = 0;
  std::string className;
  std::string title;
};

class IProcesses {
 public:
  virtual ~IProcesses() = default;
  // The file-name part of every running process's executable, in snapshot order; empty when
  // no snapshot could be taken.
  virtual std::vector<std::string> ProcessFileNames() = 0;
  // The top-level windows in Z order, from the first child of the desktop window.
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
  // Posts WM_CANCELMODE and then WM_CLOSE; waits for nothing.
  virtual void AskWindowToClose(std::uintptr_t window) = 0;
  // The service's current state (SERVICE_STOPPED 1 ... SERVICE_PAUSED 7); -1 when the manager,
  // the service or its status cannot be reached. An empty computer name is this computer.
  virtual int ServiceState(std::string_view computer, std::string_view service) = 0;
};

}  // namespace pkw
