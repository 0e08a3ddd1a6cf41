// Custom actions of the test package (immediate, InstallExecuteSequence, before costing):
//
//   UnquoteProperties    every property whose value holds "$QUOTE$" gets "'" in its place: the
//                        setup writes apostrophes that way into the Property table.
//   LoadSetupProperties  reads the setup's properties file (the Windows temporary folder +
//                        the product code) and sets every recorded action property from it,
//                        the last record of a name winning. A remove run from the cache gets
//                        the installed folders this way, as its Property table does not
//                        hold them. With PKWTEST_CAPTURE set, the file is also copied there,
//                        and the run's own properties (the setup's command line) are written
//                        as NAME=value lines to PKWTEST_CAPTURE + ".run".
//   SplitEnvironmentEntries  for each header H listed in PKWTEST_ENVIRONMENT (";" between
//                        them), sets PKWTEST_ENV_<H> to the value part of the recorded entry
//                        P<H>_1 ("NAME=value"): the Environment table's name is fixed, its
//                        value comes from the run.
//   SplitFilePaths       for each header H listed in PKWTEST_SPLIT, sets PKWTEST_DIR_<H> to the
//                        folder part of the recorded path P<H>_1: the moved, removed and INI
//                        rows' file names are fixed, their folders come from the run.
//   FailInstall          ends the run with ERROR_INSTALL_FAILURE (a package made to fail).
//   WaitForGate          (deferred, after InstallFiles) waits until the file named by its action
//                        data exists, at most two minutes: a test looks at the setup while the
//                        installer is busy. It announces itself ("Waiting at the test gate")
//                        and after 2.5 s sends the gate's path as its action data.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>
#include <vector>

#include "core/path_text.h"
#include "properties_file.h"
#include "win32/handle.h"

namespace {

using pkw::IncludeBackslash;
using MsiHandle = winlib::UniqueHandle<MSIHANDLE, ::MsiCloseHandle>;

constexpr std::string_view kQuoteEscape = "$QUOTE$";
// Long enough for the setup's page, refreshed once a second, to show the action's description.
constexpr ULONGLONG kGateDescriptionMs = 2500;

// What the setup's command line and package edits decide about the run.
constexpr const char* kRunProperties[] = {
    "ALLUSERS",           "ADDLOCAL",         "ADVERTISE",   "REINSTALL",   "REINSTALLMODE",       "REMOVE",
    "ARPSYSTEMCOMPONENT", "ARPNOREMOVE",      "ARPNOMODIFY", "ARPNOREPAIR", "ARPINSTALLLOCATION",  "SRCDIR",
    "SOURCELIST",         "MEDIAPACKAGEPATH", "REBOOT",      "Installed",   "MsiHiddenProperties",
};

std::string GetProperty(MSIHANDLE install, const char* name) {
  char empty[1] = "";
  DWORD size = 0;
  if (MsiGetPropertyA(install, name, empty, &size) != ERROR_MORE_DATA) return {};
  std::string value(size + 1, '\0');
  size = static_cast<DWORD>(value.size());
  if (MsiGetPropertyA(install, name, value.data(), &size) != ERROR_SUCCESS) return {};
  value.resize(size);
  return value;
}

std::string RecordString(MSIHANDLE record, UINT field) {
  char empty[1] = "";
  DWORD size = 0;
  UINT r = MsiRecordGetStringA(record, field, empty, &size);
  if (r != ERROR_MORE_DATA && r != ERROR_SUCCESS) return {};
  std::string value(size + 1, '\0');
  size = static_cast<DWORD>(value.size());
  if (MsiRecordGetStringA(record, field, value.data(), &size) != ERROR_SUCCESS) return {};
  value.resize(size);
  return value;
}

void LogInfo(MSIHANDLE install, const std::string& text) {
  MsiHandle record(MsiCreateRecord(1));
  MsiRecordSetStringA(record.get(), 0, ("testpkg: " + text).c_str());
  MsiProcessMessage(install, INSTALLMESSAGE_INFO, record.get());
}

std::vector<std::string> PropertyTableNames(MSIHANDLE install) {
  std::vector<std::string> names;
  MsiHandle database(MsiGetActiveDatabase(install));
  MSIHANDLE raw = 0;
  if (!database || MsiDatabaseOpenViewA(database.get(), "SELECT `Property` FROM `Property`", &raw) != ERROR_SUCCESS)
    return names;
  MsiHandle view(raw);
  if (MsiViewExecute(view.get(), 0) != ERROR_SUCCESS) return names;
  for (;;) {
    MSIHANDLE row = 0;
    if (MsiViewFetch(view.get(), &row) != ERROR_SUCCESS) break;
    MsiHandle record(row);
    names.push_back(RecordString(record.get(), 1));
  }
  MsiViewClose(view.get());
  return names;
}

bool ReadFile(const std::string& path, std::string& text) {
  winlib::unique_file file(CreateFileA(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  text.clear();
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return true;
}

void WriteFile(const std::string& path, const std::string& text) {
  winlib::unique_file file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file) ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The folders where the setup may have put its properties file, most likely first.
std::vector<std::string> TempFolders(MSIHANDLE install) {
  std::vector<std::string> folders;
  if (std::string temp = GetProperty(install, "TempFolder"); !temp.empty()) folders.push_back(IncludeBackslash(temp));
  char buffer[MAX_PATH + 1] = {};
  DWORD n = GetTempPathA(MAX_PATH, buffer);
  if (n > 0 && n <= MAX_PATH) folders.push_back(IncludeBackslash(buffer));
  if (std::string windows = GetProperty(install, "WindowsFolder"); !windows.empty())
    folders.push_back(IncludeBackslash(windows) + "Temp\\");
  return folders;
}

// Calls fn with each header of the ";"-separated list in the property.
template <class Fn>
void ForEachHeader(MSIHANDLE install, const char* listProperty, Fn fn) {
  const std::string headers = GetProperty(install, listProperty);
  for (size_t start = 0; start < headers.size();) {
    size_t end = headers.find(';', start);
    if (end == std::string::npos) end = headers.size();
    const std::string header = headers.substr(start, end - start);
    start = end + 1;
    if (!header.empty()) fn(header);
  }
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall UnquoteProperties(MSIHANDLE install) {
  for (const std::string& name : PropertyTableNames(install)) {
    std::string value = GetProperty(install, name.c_str());
    bool changed = false;
    for (size_t at = value.find(kQuoteEscape); at != std::string::npos; at = value.find(kQuoteEscape, at + 1)) {
      value.replace(at, kQuoteEscape.size(), "'");
      changed = true;
    }
    if (changed) MsiSetPropertyA(install, name.c_str(), value.c_str());
  }
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall LoadSetupProperties(MSIHANDLE install) {
  const std::string capture = GetProperty(install, "PKWTEST_CAPTURE");
  if (!capture.empty()) {
    std::string lines;
    for (const char* name : kRunProperties) lines += std::string(name) + "=" + GetProperty(install, name) + "\r\n";
    WriteFile(capture + ".run", lines);
  }
  const std::string productCode = GetProperty(install, "ProductCode");
  if (productCode.empty()) return ERROR_SUCCESS;
  for (const std::string& folder : TempFolders(install)) {
    const std::string path = folder + productCode;
    std::string text;
    if (!ReadFile(path, text)) continue;
    int applied = 0;
    for (const auto& [name, value] : testpkg::ParsePropertiesFile(text)) {
      if (!testpkg::IsRecordedActionProperty(name)) continue;
      MsiSetPropertyA(install, name.c_str(), value.c_str());
      ++applied;
    }
    LogInfo(install, "properties file " + path + ": " + std::to_string(applied) + " recorded properties");
    if (!capture.empty()) CopyFileA(path.c_str(), capture.c_str(), FALSE);
    return ERROR_SUCCESS;
  }
  LogInfo(install, "no properties file for " + productCode);
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall SplitEnvironmentEntries(MSIHANDLE install) {
  ForEachHeader(install, "PKWTEST_ENVIRONMENT", [install](const std::string& header) {
    const std::string entry = GetProperty(install, ("P" + header + "_1").c_str());
    const size_t equals = entry.find('=');
    const std::string value = equals == std::string::npos ? std::string() : entry.substr(equals + 1);
    MsiSetPropertyA(install, ("PKWTEST_ENV_" + header).c_str(), value.c_str());
  });
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall FailInstall(MSIHANDLE install) {
  LogInfo(install, "this package fails on purpose");
  return ERROR_INSTALL_FAILURE;
}

extern "C" __declspec(dllexport) UINT __stdcall WaitForGate(MSIHANDLE install) {
  const std::string gate = GetProperty(install, "CustomActionData");
  // The installer announces a deferred action without its description: the action says what it
  // does itself, as a long action tells its progress (its name, description and template).
  const MsiHandle announce(MsiCreateRecord(3));
  MsiRecordSetStringA(announce.get(), 1, "WaitForGate");
  MsiRecordSetStringA(announce.get(), 2, "Waiting at the test gate");
  MsiRecordSetStringA(announce.get(), 3, "Gate: [1]");
  MsiProcessMessage(install, INSTALLMESSAGE_ACTIONSTART, announce.get());
  const ULONGLONG start = GetTickCount64();
  bool told = false;
  while (!gate.empty() && GetFileAttributesA(gate.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const ULONGLONG waited = GetTickCount64() - start;
    if (waited > 120000) {
      LogInfo(install, "the gate " + gate + " was not opened");
      break;
    }
    // After a while it says what it waits for: action data, shown through the template.
    if (!told && waited > kGateDescriptionMs) {
      const MsiHandle record(MsiCreateRecord(1));
      MsiRecordSetStringA(record.get(), 1, gate.c_str());
      MsiProcessMessage(install, INSTALLMESSAGE_ACTIONDATA, record.get());
      told = true;
    }
    Sleep(50);
  }
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall SplitFilePaths(MSIHANDLE install) {
  ForEachHeader(install, "PKWTEST_SPLIT", [install](const std::string& header) {
    const std::string path = GetProperty(install, ("P" + header + "_1").c_str());
    const size_t slash = path.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    MsiSetPropertyA(install, ("PKWTEST_DIR_" + header).c_str(), folder.c_str());
  });
  return ERROR_SUCCESS;
}
