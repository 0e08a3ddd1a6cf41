/*
 * Answers the installer run's questions to Windows outside msi.dll: it deletes leftover
 * TempPackages values for a product, names the process's user, fetches and trims the system's
 * message for a code, and shortens folders. The functions share no state and need no order of
 * calls, and none reports failure: it yields an empty text, the long folder form, or no deletion.
 */
#include "msi/msi_run_system_win.h"

#include <windows.h>

#include <vector>

#include "msi/msi_run_text.h"
#include "core/path_text.h"
#include "portable/string_list.h"
#include "log/setup_log.h"
#include "win32/handle.h"

namespace pkw {

namespace {

constexpr char kTempPackagesKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\TempPackages";

}  // namespace

void PurgeTempPackages(std::string_view productCode) {
  // An empty code is contained in every name.
  if (productCode.empty()) return;
  HKEY raw = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTempPackagesKey, 0, KEY_READ | KEY_WRITE, &raw) != ERROR_SUCCESS) return;
  winlib::unique_hkey key(raw);
  std::vector<std::string> names;
  // All names are collected before any deletion, because deleting a value during enumeration
  // renumbers the rest and indices would skip entries.
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD length = sizeof name;
    const LONG r = RegEnumValueA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    // Any other error (a key gone bad) may answer every index alike and never end the list.
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  const std::string code = winlib::AnsiUpperCase(productCode);
  // Walked from the end; the match is a case-sensitive substring test against the upper-cased
  // code.
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    if (it->find(code) != std::string::npos) RegDeleteValueA(key.get(), it->c_str());
}

std::string CurrentUserName() {
  if (!IsNT()) {
    char name[257];
    DWORD length = sizeof name;
    // GetUserNameA counts the terminating null in length, hence length - 1.
    return GetUserNameA(name, &length) && length > 0 ? std::string(name, length - 1) : std::string();
  }
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::string();
  winlib::unique_handle token(raw);
  DWORD size = 0;
  // This call has no buffer and only reports the size TOKEN_USER needs; zero means the token could
  // not be queried.
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return std::string();
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::string();
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  char name[257], domain[257];
  DWORD nameLength = sizeof name, domainLength = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountSidA(nullptr, user->User.Sid, name, &nameLength, domain, &domainLength, &use)) return std::string();
  // On success LookupAccountSidA returns each length without its null, e.g. a domain of 4 and a
  // name of 5 characters give a 10-character result.
  return std::string(domain, domainLength) + "\\" + std::string(name, nameLength);
}

std::string SystemErrorText(unsigned code) {
  char* text = nullptr;
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  const winlib::unique_hlocal_ptr<char> owned(text);
  return n > 0 && text ? TrimSystemErrorText(std::string_view(text, n)) : std::string();
}

std::string ShortFolderPath(std::string_view folder, bool& shortFailed) {
  const std::string longForm = IncludeBackslash(folder);
  char buffer[MAX_PATH];
  const DWORD n = GetShortPathNameA(longForm.c_str(), buffer, MAX_PATH);
  // GetShortPathNameA returns 0 on failure, or, when MAX_PATH is too small, the size it would
  // need, which is at least MAX_PATH; both count as failure.
  shortFailed = n == 0 || n >= MAX_PATH;
  return shortFailed ? longForm : IncludeBackslash(std::string_view(buffer, n));
}

}  // namespace pkw
