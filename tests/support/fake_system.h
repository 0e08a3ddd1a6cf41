#pragma once
// Test-only: the machine and the file system as the system information and file statements
// see them, in memory. The probes answer from fields the tests set; the files are a tree of
// paths (exact letter case) with lines, attributes and links, and record what was deleted.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "seams/files.h"
#include "seams/system_probes.h"

namespace pkw::test {

class FakeSystemProbes : public ISystemProbes {
 public:
  OsVersionInfo os{true, 10, 0, 19045, ""};
  std::set<uint32_t> aliases{kAliasAdministrators, kAliasUsers};
  uint64_t memory = 4096ull << 20;
  int screenWidth = 1920, screenHeight = 1080, colorBits = 32, dpi = 96;
  std::map<int, int> metrics;
  int language = 1033;
  std::string user = "alice", domain = "HOST", computer = "HOST";
  std::map<std::string, FileVersionParts> versions;  // path -> version
  std::string systemDir = "C:\\Windows\\system32\\", wow64Dir = "C:\\Windows\\SysWOW64\\", windowsDir = "C:\\Windows\\";
  std::string cdrom = "D:\\";
  std::map<int, std::string> folders;  // CSIDL -> folder with trailing backslash
  bool wow64 = false, server = false, vmware = false, virtualPc = false;
  std::string architecture = "AMD64";
  std::map<std::string, std::string> environment{{"PATH", "C:\\Windows"}, {"TEMP", "C:\\Temp"}};

  OsVersionInfo OsVersion() override { return os; }
  bool IsTokenMember(uint32_t alias) override { return aliases.count(alias) > 0; }
  uint64_t TotalPhysicalMemory() override { return memory; }
  void ScreenSize(int& w, int& h) override { w = screenWidth, h = screenHeight; }
  int ColorBits() override { return colorBits; }
  int ScreenDpi() override { return dpi; }
  int SystemMetric(int index) override { return metrics.count(index) ? metrics[index] : 0; }
  int WindowsLanguage() override { return language; }
  std::string LanguageName(int id) override {
    return id == 1033 ? "English (United States)" : "Language " + std::to_string(id);
  }
  std::string TokenUserName(bool wantUser) override { return wantUser ? user : domain; }
  std::string ComputerName() override { return computer; }
  FileVersionParts FileVersion(std::string_view path) override {
    auto it = versions.find(std::string(path));
    return it == versions.end() ? FileVersionParts{} : it->second;
  }
  std::string SystemDir() override { return systemDir; }
  std::string SystemWow64Dir() override { return wow64Dir; }
  std::string WindowsDir() override { return windowsDir; }
  std::string FirstCdromDrive() override { return cdrom; }
  std::string SpecialFolder(int csidl) override {
    auto it = folders.find(csidl);
    return it == folders.end() ? std::string() : it->second;
  }
  bool IsWow64() override { return wow64; }
  bool IsServerOS() override { return server; }
  std::string NativeArchitecture() override { return architecture; }
  bool InVMware() override { return vmware; }
  bool InVirtualPC() override { return virtualPc; }
  std::string ExpandEnvironmentName(std::string_view name) override {
    auto it = environment.find(std::string(name));
    return it == environment.end() ? "%" + std::string(name) + "%" : it->second;
  }
  std::string EnvironmentText() override {
    std::string text;
    for (const auto& [name, value] : environment) text += (text.empty() ? "" : "$NEWLINE$") + name + "=" + value;
    return text;
  }
};

class FakeFiles : public IFiles {
 public:
  struct Node {
    bool directory = false;
    bool link = false;
    bool readOnly = false;
    winlib::TStringList lines;
  };
  std::map<std::string, Node> nodes;             // path without trailing backslash -> node
  std::vector<std::string> deleted;              // every path deleted or removed, in order
  std::map<std::string, std::string> longNames;  // path -> the name as the file system spells it
  std::map<std::string, std::string> shortPaths;
  std::map<std::string, std::pair<uint64_t, uint64_t>> disks;  // path -> free, total
  std::map<std::string, std::string> ini;                      // "file|section|key" -> value
  std::vector<std::string> iniReads;
  std::set<std::string> lockedFiles;              // cannot be replaced
  std::map<std::string, std::string> finalPaths;  // full path -> what it names after links
  std::vector<std::string> systemFolders = {"C:\\users\\u",          "C:\\users",         "C:\\windows",
                                            "C:\\windows\\system32", "C:\\Program Files", "C:\\ProgramData"};
  int tempCount = 0;
  int wakes = 0;
  int listings = 0;

  void AddFolder(const std::string& path, bool link = false) {
    nodes[path].directory = true;
    nodes[path].link = link;
  }
  void AddFile(const std::string& path, std::initializer_list<std::string> lines = {}) {
    Node& n = nodes[path];
    for (const std::string& line : lines) n.lines.Add(line);
  }

  // "*" and "?" as the system matches them; "*.*" matches every name.
  static bool Matches(std::string_view mask, std::string_view name) {
    if (mask == "*.*" || mask == "*") return true;
    if (mask.empty()) return name.empty();
    if (mask[0] == '*') {
      for (size_t i = 0; i <= name.size(); ++i)
        if (Matches(mask.substr(1), name.substr(i))) return true;
      return false;
    }
    if (name.empty()) return false;
    return (mask[0] == '?' ||
            std::tolower(static_cast<unsigned char>(mask[0])) == std::tolower(static_cast<unsigned char>(name[0]))) &&
           Matches(mask.substr(1), name.substr(1));
  }

  bool ListFolder(std::string_view pattern, std::vector<FolderEntry>& entries) override {
    ++listings;
    const size_t cut = pattern.rfind('\\');
    const std::string folder(pattern.substr(0, cut));
    const std::string mask(pattern.substr(cut + 1));
    auto it = nodes.find(folder);
    if (it == nodes.end() || !it->second.directory) return false;
    for (const auto& [path, node] : nodes) {
      if (path.size() <= folder.size() + 1 || path.compare(0, folder.size() + 1, folder + "\\") != 0) continue;
      const std::string name = path.substr(folder.size() + 1);
      if (name.find('\\') != std::string::npos || !Matches(mask, name)) continue;
      entries.push_back({name, node.directory, node.link});
    }
    return true;
  }
  bool FileExists(std::string_view path) override {
    auto it = nodes.find(std::string(path));
    return it != nodes.end() && !it->second.directory;
  }
  bool FolderExists(std::string_view path) override {
    std::string p(path);
    if (p.size() > 3 && p.back() == '\\') p.pop_back();
    auto it = nodes.find(p);
    return it != nodes.end() && it->second.directory;
  }
  bool DeleteFileNormal(std::string_view path) override {
    auto it = nodes.find(std::string(path));
    if (it == nodes.end() || it->second.directory) return false;
    deleted.emplace_back(path);
    nodes.erase(it);
    return true;
  }
  bool RemoveFolder(std::string_view path) override {
    const std::string p(path);
    auto it = nodes.find(p);
    if (it == nodes.end() || !it->second.directory) return false;
    auto next = std::next(it);
    if (next != nodes.end() && next->first.rfind(p + "\\", 0) == 0) return false;  // not empty
    deleted.push_back(p);
    nodes.erase(it);
    return true;
  }
  FolderFacts FactsOf(std::string_view folder) override {
    FolderFacts facts;
    facts.fullPath = FullPathName(folder, "C:\\");
    auto final = finalPaths.find(facts.fullPath);
    facts.finalPath = final == finalPaths.end() ? facts.fullPath : final->second;
    auto node = nodes.find(facts.fullPath);
    facts.reparsePoint = node != nodes.end() && node->second.link;
    facts.systemFolders = systemFolders;
    return facts;
  }
  std::string NewTempFile(std::string_view folder) override {
    char name[32];
    std::snprintf(name, sizeof name, "pkw%X.TMP", ++tempCount);
    const std::string path = std::string(folder) + name;
    nodes[path];
    return path;
  }
  std::string ShortPath(std::string_view path) override {
    auto it = shortPaths.find(std::string(path));
    return it == shortPaths.end() ? std::string() : it->second;
  }
  std::string FoundName(std::string_view path) override {
    auto it = longNames.find(std::string(path));
    if (it != longNames.end()) return it->second;
    return nodes.count(std::string(path)) ? std::string(path.substr(path.rfind('\\') + 1)) : std::string();
  }
  bool DiskSpace(std::string_view path, uint64_t& freeBytes, uint64_t& totalBytes) override {
    auto it = disks.find(std::string(path));
    if (it == disks.end()) return false;
    freeBytes = it->second.first;
    totalBytes = it->second.second;
    return true;
  }
  bool ReadLines(std::string_view path, winlib::TStringList& lines) override {
    auto it = nodes.find(std::string(path));
    if (it == nodes.end() || it->second.directory) return false;
    lines = it->second.lines;
    return true;
  }
  bool ReplaceLines(std::string_view path, const winlib::TStringList& lines) override {
    const std::string p(path);
    if (lockedFiles.count(p)) return false;
    Node& n = nodes[p];
    n.readOnly = false;
    // As written to the disk: a line holding line breaks reads back as several.
    n.lines.Clear();
    for (const std::string& line : lines) {
      size_t start = 0;
      for (size_t end; (end = line.find("\r\n", start)) != std::string::npos; start = end + 2)
        n.lines.Add(line.substr(start, end - start));
      n.lines.Add(line.substr(start));
    }
    return true;
  }
  std::string ReadIniEntry(std::string_view file, std::string_view section, std::string_view key) override {
    const std::string k = std::string(file) + "|" + std::string(section) + "|" + std::string(key);
    iniReads.push_back(k);
    auto it = ini.find(k);
    return it == ini.end() ? std::string() : it->second.substr(0, 259);
  }
  void WakeMainThread() override { ++wakes; }
};

}  // namespace pkw::test
