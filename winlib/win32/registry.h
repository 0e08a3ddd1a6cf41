#pragma once
// Registry access in the manner of a settings object: open a key (optionally creating it),
// read and write string values.
#include <windows.h>

#include <optional>
#include <string>

#include "win32/handle.h"

namespace winlib {

class RegistryKey {
 public:
  // Opens root\path. Empty when the key does not exist (or access is denied) and `create`
  // is false; with `create` a failure throws.
  static std::optional<RegistryKey> Open(HKEY root, const std::string& path, REGSAM access, bool create = false);

  // A string value; empty optional when missing. A value of another type throws.
  std::optional<std::string> ReadString(const std::string& name) const;
  void WriteString(const std::string& name, const std::string& value);
  HKEY get() const { return key_.get(); }

 private:
  explicit RegistryKey(HKEY k) : key_(k) {}
  unique_hkey key_;
};

}  // namespace winlib
