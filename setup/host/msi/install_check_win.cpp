#include "msi/install_check_win.h"

#include <windows.h>

#include <functional>
#include <vector>

#include "core/path_text.h"
#include "msi/install_check.h"
#include "msi/msi_api_win.h"
#include "system/file_utils_win.h"

namespace pkw {

namespace {

// Each row of the query on the package opened for reading; false when it cannot be read.
bool ForEachRow(const std::string& packagePath, const char* query, const std::function<void(MSIHANDLE)>& row) {
  MsiHandle database, view;
  if (Msi().OpenDatabaseA(packagePath.c_str(), MSIDBOPEN_READONLY, database.put()) != ERROR_SUCCESS ||
      Msi().DatabaseOpenViewA(database.get(), query, view.put()) != ERROR_SUCCESS ||
      Msi().ViewExecute(view.get(), 0) != ERROR_SUCCESS)
    return false;
  for (MsiHandle record; Msi().ViewFetch(view.get(), record.put()) == ERROR_SUCCESS;) row(record.get());
  Msi().ViewClose(view.get());
  return true;
}

std::string RecordText(MSIHANDLE record, unsigned field) {
  DWORD size = 0;
  char none[1] = {};
  if (Msi().RecordGetStringA(record, field, none, &size) != ERROR_MORE_DATA) return std::string();
  std::string text(size + 1, '\0');
  ++size;
  if (Msi().RecordGetStringA(record, field, text.data(), &size) != ERROR_SUCCESS) return std::string();
  text.resize(size);
  return text;
}

uint64_t RecordSize(MSIHANDLE record, unsigned field) {
  const int value = Msi().RecordGetInteger(record, field);
  return value > 0 ? static_cast<uint64_t>(value) : 0;
}

// The nearest folder on the path that exists: the target of a first install usually does not.
std::string ExistingFolderOf(std::string_view path) {
  std::string folder = IncludeBackslash(path);
  while (!folder.empty() && !FolderExists(folder)) {
    const std::string parent = IncludeBackslash(ExtractFolderPart(ExcludeBackslash(folder)));
    if (parent == folder) return std::string();
    folder = parent;
  }
  return folder;
}

InstalledKeyFile ReadBack(const std::string& productCode, const std::string& componentId, uint64_t packagedSize,
                          bool& local) {
  InstalledKeyFile file;
  file.packagedSize = packagedSize;
  char path[MAX_PATH + 1] = {};
  DWORD length = sizeof path;
  // Absent: the component is the product's, but its key file is not there.
  const INSTALLSTATE state = Msi().GetComponentPathA(productCode.c_str(), componentId.c_str(), path, &length);
  local = state == INSTALLSTATE_LOCAL || (state == INSTALLSTATE_ABSENT && path[0] != '\0');
  file.path = path;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  file.found = GetFileAttributesExA(path, GetFileExInfoStandard, &data) != 0;
  file.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // The version resource only decides about a file whose size differs; reading it costs a
  // look into every file.
  DWORD handle = 0;
  file.versioned = file.found && file.size != packagedSize && GetFileVersionInfoSizeA(path, &handle) != 0;
  return file;
}

}  // namespace

std::string TargetSpaceShortfall(const std::string& packagePath, std::string_view targetDir) {
  uint64_t needed = 0;
  // An install run adds every feature: every file of the package is placed.
  if (!ForEachRow(packagePath, "SELECT `FileSize` FROM `File`",
                  [&needed](MSIHANDLE record) { needed += RecordSize(record, 1); }))
    return std::string();
  const std::string folder = ExistingFolderOf(targetDir);
  ULARGE_INTEGER available{};
  if (folder.empty() || !GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return std::string();
  return DiskSpaceShortfall(targetDir, needed, available.QuadPart).value_or(std::string());
}

std::string BrokenInstall(const std::string& packagePath, const std::string& productCode) {
  std::vector<InstalledKeyFile> files;
  ForEachRow(packagePath,
             "SELECT `Component`.`ComponentId`, `File`.`FileSize` FROM `Component`, `File` "
             "WHERE `Component`.`KeyPath` = `File`.`File`",
             [&](MSIHANDLE record) {
               bool local = false;
               InstalledKeyFile file = ReadBack(productCode, RecordText(record, 1), RecordSize(record, 2), local);
               // Components the installer left out (conditions, features) are not judged.
               if (local) files.push_back(std::move(file));
             });
  return BrokenKeyFile(files).value_or(std::string());
}

}  // namespace pkw
