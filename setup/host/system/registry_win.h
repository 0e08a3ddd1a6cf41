#pragma once
// IRegistry on Win32: the setup's own entries in the view of the run's package (32-bit, or
// 64-bit once the script set 64-bit mode) and the registry statements' hives and views.
#include "seams/registry.h"

namespace pkw {

struct EngineState;

class WinRegistry : public IRegistry {
 public:
  // The run's state names the package's platform, and with it the view of the setup's entries.
  explicit WinRegistry(const EngineState& state) : state_(state) {}

  bool ReadRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                          std::string& value) override;
  void WriteRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                           std::string_view value) override;
  void DeleteRegistryTree(RegistryRoot root, std::string_view key) override;
  bool DeleteRegistryKeyIfEmpty(RegistryRoot root, std::string_view key) override;
  bool DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view valueName) override;
  // The registry statements' access (registry_views_win.cpp).
  RegistryReadResult ReadRegistryValue(RegistryHive hive, unsigned view, std::string_view key,
                                       std::string_view valueName, RegistryValue& value) override;
  bool DeleteRegistryKeyTree(RegistryHive hive, unsigned view, std::string_view key) override;
  bool DeleteRegistryKey64(RegistryHive hive, std::string_view key) override;
  bool DeleteRegistryValueIn(RegistryHive hive, unsigned view, std::string_view key,
                             std::string_view valueName) override;

 private:
  const EngineState& state_;
};

}  // namespace pkw
