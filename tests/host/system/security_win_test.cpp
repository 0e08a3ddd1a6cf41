// Shares and access lists on Win32, under Wine: sharing ends with an error result (this Wine
// shares nothing), and access lists written on a registry key read back with the entries asked
// for and their inheritance flags, reset to an empty list and opened to everyone.
#include "system/security_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "core/path_text.h"
#include "statements/access_lists.h"
#include "system/shell_utils_win.h"
#include "win32/handle.h"

using namespace pkw;

namespace {

constexpr uint8_t kTree = kObjectInheritAce | kContainerInheritAce;

std::string OwnFolder() { return std::string(ExtractFolderPart(ParamStrSafe(0))); }

bool HasEntry(const AccessList& list, const AccessEntry& entry) {
  return std::find(list.entries.begin(), list.entries.end(), entry) != list.entries.end();
}

bool HasOwnEntries(const AccessList& list) {
  return std::any_of(list.entries.begin(), list.entries.end(),
                     [](const AccessEntry& e) { return !(e.flags & kInheritedAce); });
}

TEST(SecurityWin, SharesEndWithAnErrorResult) {
  WinSecurity system;
  const std::string folder = OwnFolder() + "share_test";
  CreateDirectoryA(folder.c_str(), nullptr);
  EXPECT_NE(system.CreateShare({folder, "PkwShareTest", "remark", "", false}), 0u);
  // Wine's NetShareDel answers success for any name; it must only end.
  system.DeleteShare("PkwNoSuchShare", "");
}

TEST(SecurityWin, AccountsResolve) {
  WinSecurity system;
  const auto user = system.CurrentUserSid();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->rfind("S-1-5-", 0), 0u) << *user;
  EXPECT_EQ(system.AccountSid("Everyone"), std::optional<std::string>(kEveryoneSid));
  EXPECT_FALSE(system.AccountSid("Pkw No Such Account"));
  EXPECT_FALSE(system.AccountSid(""));
}

// The lists written on the object read back: an account's full entry inherited by subkeys
// (replacing its read entry), then reset (no own entries), then opened (no list).
void WriteAndReadBack(SecuredObject kind, const std::string& name) {
  WinSecurity system;
  const std::string user = kAuthenticatedUsersSid;
  ASSERT_TRUE(system.CurrentUserSid());
  auto list = system.ReadAccess(kind, name, 0);
  ASSERT_TRUE(list) << name;

  SetFileAccess(*list, user, false);
  ASSERT_EQ(system.WriteAccess(kind, name, 0, *list), 0u) << name;
  SetFileAccess(*list, user, true);
  ASSERT_EQ(system.WriteAccess(kind, name, 0, *list), 0u) << name;
  auto back = system.ReadAccess(kind, name, 0);
  ASSERT_TRUE(back) << name;
  EXPECT_TRUE(HasEntry(*back, {user, kFileFullAccess, kTree, true})) << name;
  EXPECT_FALSE(HasEntry(*back, {user, kFileReadAccess, kTree, true})) << name;

  ClearAccess(*back);
  ASSERT_EQ(system.WriteAccess(kind, name, 0, *back), 0u) << name;
  back = system.ReadAccess(kind, name, 0);
  ASSERT_TRUE(back) << name;
  EXPECT_TRUE(back->present) << name;
  EXPECT_FALSE(HasOwnEntries(*back)) << name;

  MakeNullAccess(*back);
  ASSERT_EQ(system.WriteAccess(kind, name, 0, *back), 0u) << name;
  back = system.ReadAccess(kind, name, 0);
  ASSERT_TRUE(back) << name;
  EXPECT_FALSE(back->present) << name;
}

TEST(SecurityWin, RegistryKeyListsReadBack) {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PkwSecurityTest");
  winlib::unique_hkey key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PkwSecurityTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.put(), nullptr),
            ERROR_SUCCESS);
  WriteAndReadBack(SecuredObject::RegistryKey, "CURRENT_USER\\Software\\PkwSecurityTest");
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PkwSecurityTest");
}

// This Wine keeps no access list on files: it answers one made from the Unix mode and takes
// written lists without keeping them. What is shown here is that the folder's list is read and
// every list the statement writes is accepted.
TEST(SecurityWin, FolderListsAreReadAndWritten) {
  const std::string folder = OwnFolder() + "access_test";
  CreateDirectoryA(folder.c_str(), nullptr);
  WinSecurity system;
  auto list = system.ReadAccess(SecuredObject::File, folder, 0);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->present);
  SetFileAccess(*list, kAuthenticatedUsersSid, true);
  EXPECT_EQ(system.WriteAccess(SecuredObject::File, folder, 0, *list), 0u);
  ClearAccess(*list);
  EXPECT_EQ(system.WriteAccess(SecuredObject::File, folder, 0, *list), 0u);
  EXPECT_TRUE(system.ReadAccess(SecuredObject::File, folder, 0));
  EXPECT_FALSE(system.ReadAccess(SecuredObject::File, folder + "\\missing", 0));
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
