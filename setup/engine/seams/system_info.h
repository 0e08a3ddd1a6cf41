#pragma once
// What the engine asks about the machine and its user: the user's rights, the registered
// owner, the restart request (files are asked of IFiles). The system information statements ("Get System
// Settings", "Get Folder Location", "Get OS or SP Level"…) add their questions here, so that
// native tests answer from a fake and the setup program from the real system.
#include <string>
#include <string_view>

namespace pkw {

class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;
  // NT and member of the Administrators group.
  virtual bool MayInstallForAllUsers() = 0;
  virtual std::string RegisteredOwner() = 0;
  virtual std::string RegisteredOrganization() = 0;
  // Asks Windows to restart (with the shutdown privilege enabled when it can be); the answer
  // is not looked at.
  virtual void RebootSystem() = 0;
};

}  // namespace pkw
