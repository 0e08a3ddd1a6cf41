#pragma once
// Test-only: ISecurity keeping access lists per object name and answering shares and account
// look-ups from fields; every call recorded.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seams/security.h"

namespace pkw::test {

class FakeSecurity : public ISecurity {
 public:
  uint32_t shareResult = 0;
  std::vector<ShareRequest> sharesCreated;
  // "<name>|<server>"
  std::vector<std::string> sharesDeleted;
  std::map<std::string, std::string> accounts;
  std::optional<std::string> currentUser = "S-1-5-21-1-2-3-1000";
  // Objects by name; one missing cannot be read.
  std::map<std::string, AccessList> lists;
  // Each list as written, with its object name and registry view.
  struct Write {
    SecuredObject kind;
    std::string name;
    uint32_t view;
    AccessList list;
  };
  std::vector<Write> writes;

  uint32_t CreateShare(const ShareRequest& request) override {
    sharesCreated.push_back(request);
    return shareResult;
  }
  uint32_t DeleteShare(std::string_view name, std::string_view server) override {
    sharesDeleted.push_back(std::string(name) + "|" + std::string(server));
    return shareResult;
  }
  std::optional<std::string> AccountSid(std::string_view account) override {
    const auto it = accounts.find(std::string(account));
    if (it == accounts.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> CurrentUserSid() override { return currentUser; }
  std::optional<AccessList> ReadAccess(SecuredObject, std::string_view name, uint32_t) override {
    const auto it = lists.find(std::string(name));
    if (it == lists.end()) return std::nullopt;
    return it->second;
  }
  uint32_t WriteAccess(SecuredObject kind, std::string_view name, uint32_t view, const AccessList& list) override {
    writes.push_back({kind, std::string(name), view, list});
    lists[std::string(name)] = list;
    return 0;
  }
};

}  // namespace pkw::test
