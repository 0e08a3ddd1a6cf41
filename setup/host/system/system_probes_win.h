#pragma once
// The machine and the file system as the system information and file statements ask about
// them, answered by Win32.
#include "seams/files.h"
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
  bool IsServerOS() override;
  std::string NativeArchitecture() override;
  bool InVMware() override;
  bool InVirtualPC() override;
  std::string ExpandEnvironmentName(std::string_view name) override;
  std::string EnvironmentText() override;
};

class WinFiles : public IFiles {
 public:
  WinFiles();
  bool ListFolder(std::string_view pattern, std::vector<FolderEntry>& entries) override;
  bool FileExists(std::string_view path) override;
  bool FolderExists(std::string_view path) override;
  bool DeleteFileNormal(std::string_view path) override;
  bool RemoveFolder(std::string_view path) override;
  FolderFacts FactsOf(std::string_view folder) override;
  std::string NewTempFile(std::string_view folder) override;
  std::string ShortPath(std::string_view path) override;
  std::string FoundName(std::string_view path) override;
  bool DiskSpace(std::string_view path, uint64_t& freeBytes, uint64_t& totalBytes) override;
  bool ReadLines(std::string_view path, winlib::TStringList& lines) override;
  bool ReplaceLines(std::string_view path, const winlib::TStringList& lines) override;
  std::string ReadIniEntry(std::string_view file, std::string_view section, std::string_view key) override;
  void WakeMainThread() override;

 private:
  unsigned long mainThread_;
};

}  // namespace pkw
