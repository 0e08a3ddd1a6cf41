// The registry seam on Win32, under Wine: the setup's own entries written, read and deleted in
// the package's view, keys removed only when empty, and the system's text on a failed write.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "system/registry_win.h"
#include "win32/error.h"

namespace pkw {
namespace {

class Registry : public pkw::test::EngineTest {
 protected:
  WinRegistry registry_{engine};
};

TEST_F(Registry, RegistryWriteReadAndDeleteTree) {
  const std::string key = "Software\\PkwInstallSystemTest" + std::to_string(GetCurrentProcessId());
  const RegistryRoot root = RegistryRoot::CurrentUser;
  registry_.WriteRegistryString(root, key, "", "C:\\cache\\");
  registry_.WriteRegistryString(root, key, "Name", "value with \"quotes\"");
  registry_.WriteRegistryString(root, key + "\\Sub\\Deeper", "Inner", "x");

  std::string value;
  EXPECT_TRUE(registry_.ReadRegistryString(root, key, "", value));
  EXPECT_EQ(value, "C:\\cache\\");
  EXPECT_TRUE(registry_.ReadRegistryString(root, key, "Name", value));
  EXPECT_EQ(value, "value with \"quotes\"");
  EXPECT_TRUE(registry_.ReadRegistryString(root, key + "\\Sub\\Deeper", "Inner", value));
  EXPECT_EQ(value, "x");
  EXPECT_FALSE(registry_.ReadRegistryString(root, key, "Missing", value));
  EXPECT_FALSE(registry_.ReadRegistryString(root, key + "\\Missing", "", value));
  HKEY opened = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &opened), ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExA(opened, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(opened);
  EXPECT_FALSE(registry_.ReadRegistryString(root, key, "Number", value));  // not a text

  // Paths without a key name of their own are refused: they would name the parent or the root.
  registry_.DeleteRegistryTree(root, "");
  registry_.DeleteRegistryTree(root, key + "\\Sub\\");
  EXPECT_TRUE(registry_.ReadRegistryString(root, key + "\\Sub\\Deeper", "Inner", value));

  registry_.DeleteRegistryTree(root, key);
  EXPECT_FALSE(registry_.ReadRegistryString(root, key, "", value));
  EXPECT_FALSE(registry_.ReadRegistryString(root, key + "\\Sub\\Deeper", "Inner", value));
  EXPECT_NO_THROW(registry_.DeleteRegistryTree(root, key));  // missing: no error
}

TEST_F(Registry, RegistryDeleteKeyIfEmptyKeepsKeysInUse) {
  const std::string base = "Software\\PkwEmptyKeyTest" + std::to_string(GetCurrentProcessId());
  struct Case {
    const char* what;
    RegistryRoot root;
    REGSAM view;        // where the key is made
    const char* value;  // a value it holds (nullptr none)
    const char* sub;    // a subkey it holds (nullptr none)
    bool removed;
  };
  const Case cases[] = {
      {"empty", RegistryRoot::CurrentUser, KEY_WOW64_64KEY, nullptr, nullptr, true},
      {"empty, 32-bit view", RegistryRoot::LocalMachine, KEY_WOW64_32KEY, nullptr, nullptr, true},
      {"empty, 64-bit view", RegistryRoot::LocalMachine, KEY_WOW64_64KEY, nullptr, nullptr, true},
      {"default value", RegistryRoot::LocalMachine, KEY_WOW64_32KEY, "", nullptr, false},
      {"named value", RegistryRoot::CurrentUser, KEY_WOW64_64KEY, "Name", nullptr, false},
      {"empty subkey", RegistryRoot::LocalMachine, KEY_WOW64_32KEY, nullptr, "{OTHER}", false},
  };
  for (const Case& c : cases) {
    const HKEY hive = c.root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const std::string key = base + "\\Parent";
    const std::string made = c.sub ? key + "\\" + c.sub : key;
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(hive, made.c_str(), 0, nullptr, 0, KEY_SET_VALUE | c.view, nullptr, &created, nullptr),
              ERROR_SUCCESS)
        << c.what;
    if (c.value) RegSetValueExA(created, c.value, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(created);

    // Paths that would name the parent or the hive are refused whatever they hold.
    EXPECT_FALSE(registry_.DeleteRegistryKeyIfEmpty(c.root, "")) << c.what;
    EXPECT_FALSE(registry_.DeleteRegistryKeyIfEmpty(c.root, key + "\\")) << c.what;
    EXPECT_EQ(registry_.DeleteRegistryKeyIfEmpty(c.root, key), c.removed) << c.what;
    HKEY opened = nullptr;
    const bool exists = RegOpenKeyExA(hive, key.c_str(), 0, KEY_READ | c.view, &opened) == ERROR_SUCCESS;
    if (exists) RegCloseKey(opened);
    EXPECT_EQ(exists, !c.removed) << c.what;
    EXPECT_FALSE(registry_.DeleteRegistryKeyIfEmpty(c.root, key + "\\Missing")) << c.what;
    registry_.DeleteRegistryTree(c.root, base);
  }
}

TEST_F(Registry, RegistryWriteFailureCarriesTheSystemText) {
  // A key name over the system's limit of 255 characters cannot be created.
  const std::string key = "Software\\PkwInstallSystemTest\\" + std::string(300, 'k');
  try {
    registry_.WriteRegistryString(RegistryRoot::CurrentUser, key, "Name", "x");
    FAIL() << "no error raised";
  } catch (const winlib::Win32Error& e) {
    EXPECT_NE(e.code(), 0u);
    EXPECT_NE(std::string(e.what()).find(winlib::SystemErrorText(e.code())), std::string::npos) << e.what();
  }
  registry_.DeleteRegistryTree(RegistryRoot::CurrentUser, "Software\\PkwInstallSystemTest");
}

}  // namespace
}  // namespace pkw
