#pragma once
// The registry as the engine reaches it: the hives the setup keeps its entries in, and every
// hive and view the registry and system information statements read and delete in. The one
// way the engine reads the registry.
#include <cstdint>
#include <string>
#include <string_view>

namespace pkw {

enum class RegistryRoot { LocalMachine, CurrentUser };

// The five roots the registry statements name by index 0 to 4 (4 is HKEY_CURRENT_CONFIG).
enum class RegistryHive { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// The value types the registry statements tell apart; Other is any further type (multi-string,
// 64-bit number...).
enum class RegistryValueType { String, ExpandString, Number32, Binary, Other };

struct RegistryValue {
  RegistryValueType type = RegistryValueType::String;
  std::string text;     // String and ExpandString, as stored (references not expanded)
  uint32_t number = 0;  // Number32
};

enum class RegistryReadResult { Read, NoKey, NoValue, Failed };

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
  // The key in each view where it holds neither values nor subkeys; false when none was removed
  // (kept, missing or refused). An empty path (the hive itself) is refused.
  virtual bool DeleteRegistryKeyIfEmpty(RegistryRoot root, std::string_view key) = 0;
  // One value; false when it could not be deleted (a missing key or value included).
  virtual bool DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view valueName) = 0;

  // The registry statements' access, in the view the flag names (0, KEY_WOW64_64KEY 0x100 or
  // KEY_WOW64_32KEY 0x200). Key paths are relative to the hive.
  // One value of an existing key, opened read-only; valueName '' is the default value.
  virtual RegistryReadResult ReadRegistryValue(RegistryHive hive, unsigned view, std::string_view key,
                                               std::string_view valueName, RegistryValue& value) = 0;
  // The key with all its subkeys; false when it could not be removed (missing included). An
  // empty path (the whole hive) is refused.
  virtual bool DeleteRegistryKeyTree(RegistryHive hive, unsigned view, std::string_view key) = 0;
  // Only a key without subkeys, in the 64-bit view; false for a path without a backslash.
  virtual bool DeleteRegistryKey64(RegistryHive hive, std::string_view key) = 0;
  // One value of an existing key; false when the key or value could not be reached.
  virtual bool DeleteRegistryValueIn(RegistryHive hive, unsigned view, std::string_view key,
                                     std::string_view valueName) = 0;
};

inline RegistryHive HiveOf(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? RegistryHive::LocalMachine : RegistryHive::CurrentUser;
}

// The hive's long name, as a full key path begins ("HKEY_LOCAL_MACHINE").
inline std::string_view HiveName(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case RegistryHive::CurrentUser:
      return "HKEY_CURRENT_USER";
    case RegistryHive::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case RegistryHive::Users:
      return "HKEY_USERS";
    case RegistryHive::CurrentConfig:
      break;
  }
  return "HKEY_CURRENT_CONFIG";
}

// The key's full path, root first ("HKEY_USERS\S-1-5-18\Software").
inline std::string FullKeyPath(RegistryHive hive, std::string_view key) {
  return std::string(HiveName(hive)) + "\\" + std::string(key);
}

// A text (String or ExpandString) or a 32-bit number read in the view; false when the key or
// value cannot be read or has another type.
inline bool ReadRegistryText(IRegistry& registry, RegistryRoot root, std::string_view key, std::string_view name,
                             unsigned view, std::string& text) {
  RegistryValue value;
  if (registry.ReadRegistryValue(HiveOf(root), view, key, name, value) != RegistryReadResult::Read ||
      (value.type != RegistryValueType::String && value.type != RegistryValueType::ExpandString))
    return false;
  text = value.text;
  return true;
}
inline bool ReadRegistryNumber(IRegistry& registry, RegistryRoot root, std::string_view key, std::string_view name,
                               unsigned view, uint32_t& number) {
  RegistryValue value;
  if (registry.ReadRegistryValue(HiveOf(root), view, key, name, value) != RegistryReadResult::Read ||
      value.type != RegistryValueType::Number32)
    return false;
  number = value.number;
  return true;
}

}  // namespace pkw
