// The installer run's system questions under Wine: error texts, the user's name, and the purge
// of the installer's temporary package entries of one product.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/setup_log.h"
#include "msi/msi_run_system_win.h"
#include "portable/string_list.h"

using namespace pkw;

namespace {

constexpr char kProductCode[] = "{6E3B1C2A-7F41-4B8E-9C11-3A5D2E7F0A01}";

TEST(InstallerRunSystem, SystemTextsAndUser) {
  const std::string text = SystemErrorText(1603);
  if (!text.empty()) {
    EXPECT_NE(text.back(), '.');
    EXPECT_GT(static_cast<unsigned char>(text.back()), ' ');
  }
  EXPECT_EQ(SystemErrorText(0x2FFFFFFF), "");
  const std::string user = CurrentUserName();
  EXPECT_NE(user.find('\\'), std::string::npos) << user;
  EXPECT_GT(user.size(), 2u);
  EXPECT_TRUE(IsNT());
}

TEST(InstallerRunSystem, PurgeTempPackagesDeletesOnlyTheProductsEntries) {
  const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\TempPackages";
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const std::string upper = kProductCode;
  const std::vector<std::string> names = {"C:\\temp\\" + upper + "\\a.msi", "C:\\other\\b.msi",
                                          "C:\\temp\\" + winlib::AnsiLowerCase(upper) + ".msi", upper};
  for (const std::string& name : names)
    RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  PurgeTempPackages(winlib::AnsiLowerCase(upper));
  PurgeTempPackages("");
  std::vector<std::string> left;
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD length = sizeof name;
    if (RegEnumValueA(h, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    left.emplace_back(name, length);
  }
  for (const std::string& name : names) RegDeleteValueA(h, name.c_str());
  RegCloseKey(h);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{names[1], names[2]}));
}

}  // namespace
