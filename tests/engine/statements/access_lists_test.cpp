// The access-list edits: an account's own entries replaced, inherited entries kept, null and
// empty lists, and registry key names in the system's form.
#include "statements/access_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pkw {
namespace {

// Two account ids: kUser has its own denying entry and an inherited entry in the start list, while
// kOther has one own entry.
constexpr char kUser[] = "S-1-5-21-9-9-9-1001";
constexpr char kOther[] = "S-1-5-32-544";
// Inherit flags that pass an entry on to both objects and containers beneath.
constexpr uint8_t kTree = kObjectInheritAce | kContainerInheritAce;

TEST(AccessLists, EditsGiveTheExpectedList) {
  // kInheritedAce marks an entry the edits must keep, in place.
  const AccessEntry inherited{kUser, 0x1F01FF, static_cast<uint8_t>(kTree | kInheritedAce), true};
  const AccessEntry userDenied{kUser, 0x10000, 0, false};
  const AccessEntry other{kOther, kFileFullAccess, kTree, true};
  // The first field tells whether the list is present; false stands for a null list, always with
  // no entries.
  const AccessList start{true, {userDenied, other, inherited}};
  struct Case {
    const char* what;
    AccessList before;
    std::function<void(AccessList&)> edit;
    AccessList after;
  };
  // Each case edits a copy of before and compares it with after. Setting an account's access
  // removes its own entries, keeps inherited ones and inserts the new allow entry just before the
  // first inherited entry. Managing a printer adds a second entry for its documents.
  const Case cases[] = {
      {"file read: own entries of the account go, inherited stay, new entry before inherited",
       start,
       [](AccessList& l) { SetFileAccess(l, kUser, false); },
       {true, {other, {kUser, kFileReadAccess, kTree, true}, inherited}}},
      {"file full after read replaces the read entry",
       start,
       [](AccessList& l) {
         SetFileAccess(l, kUser, false);
         SetFileAccess(l, kUser, true);
       },
       {true, {other, {kUser, kFileFullAccess, kTree, true}, inherited}}},
      {"account matched without regard to case",
       {true, {{"s-1-1-0", 1, 0, true}}},
       [](AccessList& l) { SetFileAccess(l, kEveryoneSid, true); },
       {true, {{kEveryoneSid, kFileFullAccess, kTree, true}}}},
      {"file access on a null list gives a list with the one entry",
       {false, {}},
       [](AccessList& l) { SetFileAccess(l, kUser, false); },
       {true, {{kUser, kFileReadAccess, kTree, true}}}},
      {"printer use",
       start,
       [](AccessList& l) { SetPrinterAccess(l, kUser, false); },
       {true, {other, {kUser, kPrinterUseAccess, 0, true}, inherited}}},
      {"printer manage: the printer and its documents",
       start,
       [](AccessList& l) { SetPrinterAccess(l, kUser, true); },
       {true,
        {other,
         {kUser, kPrinterAllAccess, 0, true},
         {kUser, kJobAllAccess, static_cast<uint8_t>(kObjectInheritAce | kInheritOnlyAce), true},
         inherited}}},
      {"make empty keeps a present list", start, MakeEmptyAccess, start},
      {"make empty of a null list", {false, {}}, MakeEmptyAccess, {true, {}}},
      {"make null", start, MakeNullAccess, {false, {}}},
      {"clear", start, ClearAccess, {true, {}}},
  };
  for (const Case& c : cases) {
    // A copy is used so that cases sharing start never see each other's edits.
    AccessList list = c.before;
    c.edit(list);
    EXPECT_EQ(list, c.after) << c.what;
  }
}

TEST(AccessLists, RegistryNamesInTheSystemForm) {
  struct Case {
    const char* script;
    const char* system;  // nullptr: refused
  };
  // Short and long root names, in any letter case, map to the system root, and "MACHINE" is taken
  // as it stands. A root alone, a trailing backslash, an unknown root, a file path or an empty
  // name is refused.
  const Case cases[] = {
      {"HKLM\\Software\\Pkw", "MACHINE\\Software\\Pkw"},
      {"HKEY_LOCAL_MACHINE\\Software", "MACHINE\\Software"},
      {"hkey_current_user\\Software", "CURRENT_USER\\Software"},
      {"HKCU\\A\\B", "CURRENT_USER\\A\\B"},
      {"USER\\A", "CURRENT_USER\\A"},
      {"HKU\\.DEFAULT", "USERS\\.DEFAULT"},
      {"HKEY_USERS\\S-1-5-18", "USERS\\S-1-5-18"},
      {"HKCC\\System", "CURRENT_CONFIG\\System"},
      {"CONFIG\\System", "CURRENT_CONFIG\\System"},
      {"HKCR\\.txt", "CLASSES_ROOT\\.txt"},
      {"CLASSES\\.txt", "CLASSES_ROOT\\.txt"},
      {"MACHINE\\Software", "MACHINE\\Software"},
      {"HKLM", nullptr},
      {"HKLM\\", nullptr},
      {"HKEY_\\Software", nullptr},
      {"HKXX\\Software", nullptr},
      {"C:\\Data", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto name = RegistrySecurityName(c.script);
    if (c.system)
      EXPECT_EQ(name, std::optional<std::string>(c.system)) << c.script;
    else
      EXPECT_FALSE(name) << c.script;
  }
}

}  // namespace
}  // namespace pkw
