#pragma once
// IProcesses on Win32: the process snapshot, the top-level windows and their close request,
// service states through the service control manager, and the program starts' workers.
#include "seams/processes.h"

namespace pkw {

class WinProcesses : public IProcesses {
 public:
  std::vector<std::string> ProcessFileNames() override;
  std::vector<TopLevelWindow> TopLevelWindows() override;
  void AskWindowToClose(std::uintptr_t window) override;
  int ServiceState(std::string_view computer, std::string_view service) override;
  std::unique_ptr<IProgramRun> StartShellRun(const RunAppRequest& request) override;
  std::unique_ptr<IProgramRun> StartRunAs(const RunAsRequest& request) override;
};

}  // namespace pkw
