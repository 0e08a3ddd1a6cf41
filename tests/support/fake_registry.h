#pragma once
// Test-only: the registry in memory. The setup's own entries (both hives, by root and key) and
// the registry statements' hives and views, each with what was asked of them recorded.
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "seams/registry.h"

namespace pkw::test {

// Raised by a failing registry write, as the real one raises the system's error.
struct FakeRegistryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeRegistry : public IRegistry {
 public:
  // (root, key) -> value name -> value; key without trailing backslash.
  std::map<std::pair<RegistryRoot, std::string>, std::map<std::string, std::string>> registry;
  bool failRegistryWrites = false;

  static std::string Trim(std::string_view p) {
    std::string s(p);
    while (s.size() > 3 && s.back() == '\\') s.pop_back();
    return s;
  }

  bool ReadRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                          std::string& value) override {
    auto it = registry.find({root, Trim(key)});
    if (it == registry.end()) return false;
    auto v = it->second.find(std::string(valueName));
    if (v == it->second.end()) return false;
    value = v->second;
    return true;
  }
  void WriteRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                           std::string_view value) override {
    if (failRegistryWrites) throw FakeRegistryError("Access is denied");
    registry[{root, Trim(key)}][std::string(valueName)] = std::string(value);
  }
  void DeleteRegistryTree(RegistryRoot root, std::string_view key) override {
    std::string k = Trim(key);
    for (auto it = registry.begin(); it != registry.end();)
      if (it->first.first == root && (it->first.second == k || it->first.second.rfind(k + "\\", 0) == 0))
        it = registry.erase(it);
      else
        ++it;
  }
  // A key the writes only created on the way (no entry of its own) counts as there while a
  // key below it is.
  bool DeleteRegistryKeyIfEmpty(RegistryRoot root, std::string_view key) override {
    emptyKeyDeletes.emplace_back(key);
    const std::string k = Trim(key);
    if (k.empty() || k.back() == '\\') return false;
    for (const auto& [other, values] : registry)
      if (other.first == root && other.second.rfind(k + "\\", 0) == 0) return false;
    auto it = registry.find({root, k});
    if (it == registry.end() || !it->second.empty()) return false;
    registry.erase(it);
    return true;
  }
  std::vector<std::string> emptyKeyDeletes;  // every key asked of DeleteRegistryKeyIfEmpty
  bool DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view valueName) override {
    auto it = registry.find({root, Trim(key)});
    return it != registry.end() && it->second.erase(std::string(valueName)) > 0;
  }
  bool KeyExists(RegistryRoot root, std::string_view key) const { return registry.count({root, Trim(key)}) > 0; }

  // The registry statements' hives, apart from the setup's own entries above: (hive, 32-bit
  // view, key) -> value name -> typed value. View 0x200 is the 32-bit view, any other flag
  // the native one. Keys in `refusedKeys` cannot be opened; `failRegistryReads` raises on read.
  using HiveKey = std::tuple<RegistryHive, bool, std::string>;
  std::map<HiveKey, std::map<std::string, RegistryValue>> hives;
  std::set<HiveKey> refusedKeys;
  bool failRegistryReads = false;
  std::vector<unsigned> registryViews;       // the view flag of every registry statement call
  std::vector<std::string> registryDeletes;  // "tree|key64|value <key>[|<name>]" as asked
  static HiveKey KeyOf(RegistryHive hive, unsigned view, std::string_view key) {
    return {hive, view == 0x200, Trim(key)};
  }
  void PutValue(RegistryHive hive, unsigned view, std::string_view key, std::string_view name, RegistryValue value) {
    hives[KeyOf(hive, view, key)][std::string(name)] = std::move(value);
  }
  void PutKey(RegistryHive hive, unsigned view, std::string_view key) { hives[KeyOf(hive, view, key)]; }
  // A value both views see, as the system's own records.
  void PutEverywhere(RegistryHive hive, std::string_view key, std::string_view name, const RegistryValue& value) {
    PutValue(hive, 0, key, name, value);
    PutValue(hive, 0x200, key, name, value);
  }
  bool HiveKeyExists(RegistryHive hive, unsigned view, std::string_view key) const {
    return hives.count(KeyOf(hive, view, key)) > 0;
  }
  RegistryReadResult ReadRegistryValue(RegistryHive hive, unsigned view, std::string_view key,
                                       std::string_view valueName, RegistryValue& value) override {
    registryViews.push_back(view);
    if (failRegistryReads) throw std::runtime_error("The registry is unreadable");
    auto it = hives.find(KeyOf(hive, view, key));
    if (it == hives.end() || refusedKeys.count(it->first)) return RegistryReadResult::NoKey;
    auto v = it->second.find(std::string(valueName));
    if (v == it->second.end()) return RegistryReadResult::NoValue;
    value = v->second;
    return RegistryReadResult::Read;
  }
  bool DeleteRegistryKeyTree(RegistryHive hive, unsigned view, std::string_view key) override {
    registryViews.push_back(view);
    registryDeletes.push_back("tree " + std::string(key));
    const HiveKey k = KeyOf(hive, view, key);
    if (std::get<2>(k).empty() || !hives.count(k)) return false;
    for (auto it = hives.begin(); it != hives.end();) {
      const bool below =
          std::get<0>(it->first) == hive && std::get<1>(it->first) == std::get<1>(k) &&
          (std::get<2>(it->first) == std::get<2>(k) || std::get<2>(it->first).rfind(std::get<2>(k) + "\\", 0) == 0);
      it = below ? hives.erase(it) : std::next(it);
    }
    return true;
  }
  bool DeleteRegistryKey64(RegistryHive hive, std::string_view key) override {
    registryDeletes.push_back("key64 " + std::string(key));
    const HiveKey k = KeyOf(hive, 0x100, key);
    if (std::get<2>(k).find('\\') == std::string::npos || !hives.count(k)) return false;
    for (const auto& [other, values] : hives)
      if (std::get<0>(other) == hive && !std::get<1>(other) && std::get<2>(other).rfind(std::get<2>(k) + "\\", 0) == 0)
        return false;  // the system refuses a key with subkeys
    hives.erase(k);
    return true;
  }
  bool DeleteRegistryValueIn(RegistryHive hive, unsigned view, std::string_view key,
                             std::string_view valueName) override {
    registryViews.push_back(view);
    registryDeletes.push_back("value " + std::string(key) + "|" + std::string(valueName));
    auto it = hives.find(KeyOf(hive, view, key));
    return it != hives.end() && it->second.erase(std::string(valueName)) > 0;
  }
};

}  // namespace pkw::test
