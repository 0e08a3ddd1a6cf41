/*
 * Declares the Win32 implementation of the ISystemProbes seam. It answers questions about the OS
 * version, token membership, memory, screen, language, user and computer names, file versions,
 * system folders, WOW64 redirection, GUIDs, server and architecture, virtual machines and the
 * environment. Its only state is an opaque pointer that starts as null and an int-keyed map of
 * folder strings.
 */
#pragma once
// The machine as the system information statements and the engine's own records ask about
// it, answered by Win32.
#include <map>
#include <string>

#include "seams/system_probes.h"

namespace pkw {

class WinSystemProbes : public ISystemProbes {
 public:
  OsVersionInfo OsVersion() override;
  bool IsTokenMember(uint32_t alias) override;
  uint64_t TotalPhysicalMemory() override;
  void ScreenSize(int& width, int& height) override;
  int ColorBits() override;
  int ScreenDpi() override;
  int SystemMetric(int index) override;
  int WindowsLanguage() override;
  std::string LanguageName(int language) override;
  std::string TokenUserName(bool user) override;
  std::string ComputerName() override;
  FileVersionParts FileVersion(std::string_view path) override;
  std::string SystemDir() override;
  std::string SystemWow64Dir() override;
  std::string WindowsDir() override;
  std::string FirstCdromDrive() override;
  std::string SpecialFolder(int csidl) override;
  bool IsWow64() override;
  void DisableFsRedirection() override;
  void RevertFsRedirection() override;
  std::string NewGuidUpper() override;
  bool IsServerOS() override;
  std::string NativeArchitecture() override;
  bool InVMware() override;
  bool InVirtualPC() override;
  std::string ExpandEnvironmentName(std::string_view name) override;
  std::string EnvironmentText() override;

 private:
  void* fsRedirectionState_ = nullptr;
  // Int-keyed folder strings, the key type matching the csidl that SpecialFolder takes; empty on
  // construction.
  std::map<int, std::string> specialFolders_;
};

}  // namespace pkw
