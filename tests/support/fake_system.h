/*
 * Stands in for the machine's probes with public fields that the tests set before a run. Each
 * override returns its field as it is or looks it up in a map, with a fixed fallback when the key
 * is missing. Only file-system redirection and GUID creation change state, through two counters
 * that tests read after the run. No call order is required, but balanced Disable and Revert calls
 * bring redirectionDepth back to zero.
 */
#pragma once
// Test-only: the machine as the system information statements and the engine's own records
// see it, in memory: the probes answer from fields the tests set, and the WOW64 file-system
// redirection and the new GUIDs are counted.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "seams/system_probes.h"

namespace pkw::test {

class FakeSystemProbes : public ISystemProbes {
 public:
  OsVersionInfo os{true, 10, 0, 19045, ""};
  std::set<uint32_t> aliases{kAliasAdministrators, kAliasUsers};
  // 4096 shifted left by 20 gives 4096 MiB in bytes, 4294967296.
  uint64_t memory = 4096ull << 20;
  int screenWidth = 1920, screenHeight = 1080, colorBits = 32, dpi = 96;
  // System metric index to value; SystemMetric returns 0 for any index not set here.
  std::map<int, int> metrics;
  int language = 1033;
  std::string user = "alice", domain = "HOST", computer = "HOST";
  std::map<std::string, FileVersionParts> versions;  // path -> version
  std::string systemDir = "C:\\Windows\\system32\\", wow64Dir = "C:\\Windows\\SysWOW64\\", windowsDir = "C:\\Windows\\";
  std::string cdrom = "D:\\";
  // SpecialFolder returns an empty string for any CSIDL missing from this map.
  std::map<int, std::string> folders{
      // CSIDL -> folder with trailing backslash
      {kCsidlCommonAppData, "C:\\ProgramData\\"},          {kCsidlLocalAppData, "C:\\Users\\u\\AppData\\Local\\"},
      {kCsidlAppData, "C:\\Users\\u\\AppData\\Roaming\\"}, {kCsidlProgramFiles, "C:\\Program Files\\"},
      {kCsidlPersonal, "C:\\Users\\u\\Documents\\"},       {kCsidlDesktop, "C:\\Users\\u\\Desktop\\"}};
  bool wow64 = false, server = false, vmware = false, virtualPc = false;
  std::string architecture = "AMD64";
  std::map<std::string, std::string> environment{{"PATH", "C:\\Windows"}, {"TEMP", "C:\\Temp"}};
  int redirectionDepth = 0;  // DisableFsRedirection minus RevertFsRedirection
  int guidCount = 0;

  OsVersionInfo OsVersion() override { return os; }
  bool IsTokenMember(uint32_t alias) override { return aliases.count(alias) > 0; }
  uint64_t TotalPhysicalMemory() override { return memory; }
  void ScreenSize(int& w, int& h) override { w = screenWidth, h = screenHeight; }
  int ColorBits() override { return colorBits; }
  int ScreenDpi() override { return dpi; }
  // The count check comes first, so reading a missing index never adds it to the map through
  // operator[].
  int SystemMetric(int index) override { return metrics.count(index) ? metrics[index] : 0; }
  int WindowsLanguage() override { return language; }
  // Only 1033 has a real name; any other id is formatted, so 1031 gives "Language 1031".
  std::string LanguageName(int id) override {
    return id == 1033 ? "English (United States)" : "Language " + std::to_string(id);
  }
  // true returns the user name, false the domain.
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
  void DisableFsRedirection() override { ++redirectionDepth; }
  void RevertFsRedirection() override { --redirectionDepth; }
  std::string NewGuidUpper() override {
    char buf[40];
    // guidCount is incremented before formatting, so the first GUID is
    // {00000001-0000-4000-8000-000000000000}. That is 38 characters plus the terminator, which
    // fits in the 40-byte buffer.
    snprintf(buf, sizeof buf, "{%08X-0000-4000-8000-000000000000}", ++guidCount);
    return buf;
  }
  bool IsServerOS() override { return server; }
  std::string NativeArchitecture() override { return architecture; }
  bool InVMware() override { return vmware; }
  bool InVirtualPC() override { return virtualPc; }
  std::string ExpandEnvironmentName(std::string_view name) override {
    auto it = environment.find(std::string(name));
    // An unknown name comes back wrapped in percent signs, so "FOO" gives "%FOO%".
    return it == environment.end() ? "%" + std::string(name) + "%" : it->second;
  }
  std::string EnvironmentText() override {
    std::string text;
    // Entries appear in map order, joined by $NEWLINE$, so the defaults give
    // "PATH=C:\Windows$NEWLINE$TEMP=C:\Temp".
    for (const auto& [name, value] : environment) text += (text.empty() ? "" : "$NEWLINE$") + name + "=" + value;
    return text;
  }
};

}  // namespace pkw::test
