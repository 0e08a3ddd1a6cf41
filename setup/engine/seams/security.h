#pragma once
// What the share and access-control statements ask of the system: network shares made and
// removed, account SIDs, and the access lists of named objects read and written. The entries
// themselves are edited by the engine (statements/access_lists.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

// One entry of an access list. The SID in its text form ("S-1-1-0"); flags are the entry's
// inheritance flags as stored (object inherit 0x1, container inherit 0x2, inherit only 0x8,
// inherited 0x10).
struct AccessEntry {
  std::string sid;
  uint32_t mask = 0;
  uint8_t flags = 0;
  bool allowed = true;
  bool operator==(const AccessEntry&) const = default;
};

// An object's discretionary access list; not present is a null list, which grants everyone
// every right.
struct AccessList {
  bool present = true;
  std::vector<AccessEntry> entries;
  bool operator==(const AccessList&) const = default;
};

enum class SecuredObject { File, Share, RegistryKey, Service, Printer };

struct ShareRequest {
  std::string path, name, remark, server;
  // A printer queue when true, else a folder.
  bool printer = false;
};

class ISecurity {
 public:
  virtual ~ISecurity() = default;
  // 0 on success, else the system's error code.
  virtual uint32_t CreateShare(const ShareRequest& request) = 0;
  virtual uint32_t DeleteShare(std::string_view name, std::string_view server) = 0;
  // The SID of the account of that name; none when it does not resolve.
  virtual std::optional<std::string> AccountSid(std::string_view account) = 0;
  // The user of the process token.
  virtual std::optional<std::string> CurrentUserSid() = 0;
  // The object's access list, inherited entries included; none when it cannot be read. For a
  // registry key, registryView is 0 or the KEY_WOW64_* flag of the view, and the name starts
  // with the root as "MACHINE", "USERS", "CURRENT_USER", "CURRENT_CONFIG" or "CLASSES_ROOT".
  virtual std::optional<AccessList> ReadAccess(SecuredObject kind, std::string_view name, uint32_t registryView) = 0;
  // Stores the list's own (not inherited) entries, or a null list; 0 or the system's error code.
  virtual uint32_t WriteAccess(SecuredObject kind, std::string_view name, uint32_t registryView,
                               const AccessList& list) = 0;
};

}  // namespace pkw
