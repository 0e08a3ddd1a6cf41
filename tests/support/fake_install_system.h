#pragma once
// An in-memory system for the installed-state, action and "Apply Changes" tests: files as
// line lists, folders, both registry hives, Windows Installer answers and a scripted installer
// run. Paths compare exactly as written.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "seams/install_system.h"

namespace pkw::test {

class FakeInstallSystem : public IInstallSystem {
 public:
  std::map<std::string, winlib::TStringList> files;  // path -> lines
  std::set<std::string> folders;                     // without trailing backslash
  std::set<std::string> hidden, compressed, uncompressed;
  std::vector<std::string> rebootDeletes;
  std::set<std::string> lockedFiles;  // survive RemoveFolderTree (files in use)
  std::map<int, std::string> specialFolders{
      {kCsidlCommonAppData, "C:\\ProgramData"},          {kCsidlLocalAppData, "C:\\Users\\u\\AppData\\Local"},
      {kCsidlAppData, "C:\\Users\\u\\AppData\\Roaming"}, {kCsidlProgramFiles, "C:\\Program Files"},
      {kCsidlPersonal, "C:\\Users\\u\\Documents"},       {kCsidlDesktop, "C:\\Users\\u\\Desktop"}};
  int osMajor = 10;
  bool wow64 = false;
  int redirectionDepth = 0;  // DisableFsRedirection minus RevertFsRedirection
  int guidCount = 0;
  // (root, key) -> value name -> value; key without trailing backslash.
  std::map<std::pair<RegistryRoot, std::string>, std::map<std::string, std::string>> registry;
  bool failRegistryWrites = false;
  std::map<std::string, int> productStates;         // product code -> state
  std::map<std::string, std::string> packageCodes;  // product code -> package code
  std::map<std::string, int64_t> packageSizes;      // package path -> bytes of its files
  std::vector<InstallerRunRequest> runs;
  std::deque<std::pair<int, std::string>> runResults;  // (result, error text); complete when empty
  std::vector<std::string> tableEdits;                 // "shortcut|<package>|<triples comma text>", "progid|..."
  std::deque<std::string> browseAnswers;               // a folder, or "" for cancel; cancel when empty
  std::vector<std::string> browseTitles;

  static std::string Trim(std::string_view p) {
    std::string s(p);
    while (s.size() > 3 && s.back() == '\\') s.pop_back();
    return s;
  }

  bool FolderExists(std::string_view path) override { return folders.count(Trim(path)) > 0; }
  bool ReadLines(std::string_view path, winlib::TStringList& lines) override {
    auto it = files.find(std::string(path));
    if (it == files.end()) return false;
    lines = it->second;
    return true;
  }
  bool WriteLines(std::string_view path, const winlib::TStringList& lines) override {
    if (!FolderExists(Parent(path))) return false;
    files[std::string(path)] = lines;
    return true;
  }
  bool RemoveFile(std::string_view path) override { return files.erase(std::string(path)) > 0; }
  bool CopyFileOver(std::string_view from, std::string_view to) override {
    auto it = files.find(std::string(from));
    if (it == files.end() || !FolderExists(Parent(to))) return false;
    winlib::TStringList copy;
    copy = it->second;
    files[std::string(to)] = copy;
    return true;
  }
  bool ForceFolders(std::string_view path) override {
    std::string p = Trim(path);
    while (p.size() > 2) {
      folders.insert(p);
      size_t s = p.rfind('\\');
      if (s == std::string::npos) break;
      p.resize(s);
    }
    return true;
  }
  bool RemoveEmptyFolder(std::string_view path) override {
    std::string p = Trim(path) + "\\";
    for (auto& [f, l] : files)
      if (f.rfind(p, 0) == 0) return false;
    for (auto& f : folders)
      if (f.rfind(p, 0) == 0) return false;
    return folders.erase(Trim(path)) > 0;
  }
  bool RemoveFolderTree(std::string_view path) override {
    std::string p = Trim(path) + "\\";
    bool kept = false;
    for (auto it = files.begin(); it != files.end();) {
      if (it->first.rfind(p, 0) == 0 && !lockedFiles.count(it->first))
        it = files.erase(it);
      else {
        if (it->first.rfind(p, 0) == 0) kept = true;
        ++it;
      }
    }
    if (kept) return false;
    for (auto it = folders.begin(); it != folders.end();) it = it->rfind(p, 0) == 0 ? folders.erase(it) : std::next(it);
    folders.erase(Trim(path));
    return true;
  }
  bool MoveFolder(std::string_view from, std::string_view to) override {
    std::string f = Trim(from), t = Trim(to);
    if (!folders.count(f) || folders.count(t)) return false;
    std::map<std::string, winlib::TStringList> moved;
    for (auto it = files.begin(); it != files.end();) {
      if (it->first.rfind(f + "\\", 0) == 0) {
        moved[t + it->first.substr(f.size())] = it->second;
        it = files.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [k, v] : moved) files[k] = v;
    std::set<std::string> newFolders;
    for (auto it = folders.begin(); it != folders.end();) {
      if (*it == f || it->rfind(f + "\\", 0) == 0) {
        newFolders.insert(t + it->substr(f.size()));
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
    folders.insert(newFolders.begin(), newFolders.end());
    for (auto& k : std::set<std::string>(lockedFiles))
      if (k.rfind(f + "\\", 0) == 0) {
        lockedFiles.erase(k);
        lockedFiles.insert(t + k.substr(f.size()));
      }
    return true;
  }
  void DeleteAtReboot(std::string_view path) override { rebootDeletes.emplace_back(path); }
  void SetHidden(std::string_view path) override { hidden.insert(Trim(path)); }
  void CompressPath(std::string_view path, bool on) override {
    (on ? compressed : uncompressed).insert(Trim(path));
    (on ? uncompressed : compressed).erase(Trim(path));
  }
  std::vector<std::string> ListFiles(std::string_view pattern) override {
    // Only "<folder>\*.<ext>" patterns.
    std::string pat(pattern);
    size_t star = pat.rfind("\\*");
    std::vector<std::string> names;
    if (star == std::string::npos) return names;
    std::string folder = pat.substr(0, star + 1), ext = pat.substr(star + 2);
    for (auto& [f, l] : files) {
      if (f.rfind(folder, 0) != 0) continue;
      std::string name = f.substr(folder.size());
      if (name.find('\\') != std::string::npos) continue;
      if (name.size() >= ext.size() && winlib::AnsiSameText(name.substr(name.size() - ext.size()), ext))
        names.push_back(name);
    }
    return names;
  }
  bool BrowseForFolder(std::uintptr_t, std::string_view title, std::string& folder) override {
    browseTitles.emplace_back(title);
    if (browseAnswers.empty()) return false;
    folder = browseAnswers.front();
    browseAnswers.pop_front();
    return !folder.empty();
  }

  std::string SpecialFolder(int csidl) override {
    auto it = specialFolders.find(csidl);
    return it == specialFolders.end() ? std::string() : it->second;
  }
  int OsMajorVersion() override { return osMajor; }
  bool IsWow64() override { return wow64; }
  std::string NewGuidUpper() override {
    char buf[40];
    snprintf(buf, sizeof buf, "{%08X-0000-4000-8000-000000000000}", ++guidCount);
    return buf;
  }
  void DisableFsRedirection() override { ++redirectionDepth; }
  void RevertFsRedirection() override { --redirectionDepth; }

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
                           std::string_view value) override;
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

  int QueryProductState(std::string_view code) override {
    auto it = productStates.find(std::string(code));
    return it == productStates.end() ? -1 : it->second;
  }
  std::string InstalledPackageCode(std::string_view code) override {
    auto it = packageCodes.find(std::string(code));
    return it == packageCodes.end() ? std::string() : it->second;
  }
  int RunWindowsInstaller(const InstallerRunRequest& request, std::string& errorText) override {
    runs.push_back(request);
    if (runResults.empty()) return kInstallerComplete;
    auto [result, text] = runResults.front();
    runResults.pop_front();
    errorText = text;
    return result;
  }
  void UpdateShortcutTable(std::string_view package, const winlib::TStringList& triples) override {
    tableEdits.push_back("shortcut|" + std::string(package) + "|" + triples.CommaText());
  }
  void UpdateProgIdTable(std::string_view package, const winlib::TStringList& triples) override {
    tableEdits.push_back("progid|" + std::string(package) + "|" + triples.CommaText());
  }
  int64_t PackageFilesSize(std::string_view package) override {
    auto it = packageSizes.find(std::string(package));
    return it == packageSizes.end() ? 0 : it->second;
  }

  static std::string Parent(std::string_view path) {
    size_t s = path.rfind('\\');
    return s == std::string_view::npos ? std::string() : std::string(path.substr(0, s));
  }
  void AddFile(const std::string& path, std::initializer_list<std::string> lines = {}) {
    ForceFolders(Parent(path));
    winlib::TStringList l;
    for (auto& line : lines) l.Add(line);
    files[path] = l;
  }
};

// Raised by a failing registry write, as the real one raises the system's error.
struct FakeRegistryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline void FakeInstallSystem::WriteRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                                                   std::string_view value) {
  if (failRegistryWrites) throw FakeRegistryError("Access is denied");
  registry[{root, Trim(key)}][std::string(valueName)] = std::string(value);
}

}  // namespace pkw::test
