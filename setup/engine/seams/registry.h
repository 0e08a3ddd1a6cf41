#pragma once
// The registry as the engine reaches it: the hives the setup keeps its entries in. The install
// system is one (IInstallSystem derives from it); the registry statements use the same seam.
#include <string>
#include <string_view>

namespace pkw {

enum class RegistryRoot { LocalMachine, CurrentUser };

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // valueName '' is the key's default value. False when the key or value cannot be read.
  virtual bool ReadRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                                  std::string& value) = 0;
  // Creates the key when missing; raises an error with the system's text on failure.
  virtual void WriteRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                                   std::string_view value) = 0;
  // The key with everything below it; a missing key is no error.
  virtual void DeleteRegistryTree(RegistryRoot root, std::string_view key) = 0;
  // One value; false when it could not be deleted (a missing key or value included).
  virtual bool DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view valueName) = 0;
};

}  // namespace pkw
