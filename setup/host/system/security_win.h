#pragma once
// The shares and access-list seam on Win32: NetShareAdd and NetShareDel, account SIDs through
// LookupAccountName and the process token, and access lists through the named-object security
// functions.
#include "seams/security.h"

namespace pkw {

class WinSecurity : public ISecurity {
 public:
  uint32_t CreateShare(const ShareRequest& request) override;
  uint32_t DeleteShare(std::string_view name, std::string_view server) override;
  std::optional<std::string> AccountSid(std::string_view account) override;
  std::optional<std::string> CurrentUserSid() override;
  std::optional<AccessList> ReadAccess(SecuredObject kind, std::string_view name, uint32_t registryView) override;
  uint32_t WriteAccess(SecuredObject kind, std::string_view name, uint32_t registryView,
                       const AccessList& list) override;
};

}  // namespace pkw
