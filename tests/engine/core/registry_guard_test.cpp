/*
 * Tests pin WhyNotToDeleteKey, which returns a non-empty reason for a registry key that must not
 * be deleted and an empty text for one that may be. The first table covers hive roots under long
 * and short names and in any case, and user hives by SID, including classes hives and the service
 * accounts. It also covers first-level keys below user hives, shared system and software keys, the
 * 32-bit view, and classes keys reached by every route. Its inputs include doubled separators,
 * blanks around names, no root and nothing. The second table checks that keys a product adds below
 * those shared keys stay deletable.
 */
#include "core/registry_guard.h"

#include <gtest/gtest.h>

using namespace pkw;

namespace {

// One user's SID, used only as key text. The cases also use a different, lower-case SID, so
// recognition cannot depend on this value.
constexpr const char* kSid = "S-1-5-21-1004336348-1177238915-682003330-1001";

// Only a non-empty reason is checked, not its wording.
TEST(RegistryGuard, RefusesEverySpellingOfAHiveTopAndTheSystemsKeys) {
  struct Case {
    const char* what;
    std::string key;
  };
  // A user's hive by SID. The cases append a separator, _Classes or subkeys to it to build their
  // variants.
  const std::string users = std::string("HKEY_USERS\\") + kSid;
  const Case cases[] = {
      {"a root alone", "HKEY_LOCAL_MACHINE"},
      {"a root and separators", "HKEY_CURRENT_USER\\\\\\"},
      {"a short root", "hkcr"},
      {"a user's hive by SID", users},
      {"a user's hive, trailing separator", users + "\\"},
      {"a user's classes hive", users + "_Classes"},
      {"a user's classes hive in lower case", "HKEY_USERS\\" + std::string("s-1-5-21-1-2-3-1001_classes")},
      {"the default user", "HKEY_USERS\\.DEFAULT"},
      {"LocalSystem's hive", "HKU\\S-1-5-18"},
      {"LocalService's hive", "HKU\\S-1-5-19"},
      {"NetworkService's hive", "HKU\\S-1-5-20"},
      {"Software through the SID", users + "\\Software"},
      {"Software through the default user", "HKEY_USERS\\.DEFAULT\\Software"},
      {"Control Panel through the SID", users + "\\Control Panel"},
      {"the machine's SOFTWARE", "HKEY_LOCAL_MACHINE\\SOFTWARE"},
      {"SOFTWARE with a trailing blank", "HKEY_LOCAL_MACHINE\\SOFTWARE "},
      {"SOFTWARE with a leading blank", "HKEY_LOCAL_MACHINE\\ SOFTWARE"},
      {"software in lower case after doubled separators", "HKEY_LOCAL_MACHINE\\\\software\\\\"},
      {"SYSTEM", "HKLM\\SYSTEM"},
      {"SAM", "HKLM\\SAM"},
      {"SECURITY", "HKLM\\SECURITY"},
      {"HARDWARE", "HKLM\\HARDWARE"},
      {"the boot data", "HKLM\\BCD00000000"},
      {"the current control set", "HKLM\\SYSTEM\\CurrentControlSet"},
      {"the services of a control set", "HKLM\\SYSTEM\\ControlSet001\\Services"},
      {"the 32-bit view's top", "HKLM\\SOFTWARE\\Wow6432Node"},
      {"Microsoft in the 32-bit view", "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft"},
      {"the uninstall key", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
      {"the Run key of a user", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {"the user's Software", "HKEY_CURRENT_USER\\Software"},
      {"the user's Control Panel", "HKEY_CURRENT_USER\\Control Panel"},
      {"the user's Environment", "HKEY_CURRENT_USER\\Environment"},
      {"any first-level key of a user", "HKEY_CURRENT_USER\\Volatile Environment"},
      {"the user's Microsoft", "HKCU\\Software\\Microsoft"},
      {"the user's Policies", "HKCU\\Software\\Policies"},
      {"the classes of every file", "HKEY_CLASSES_ROOT\\*"},
      {"CLSID", "HKEY_CLASSES_ROOT\\CLSID"},
      {"Interface", "HKCR\\Interface"},
      {"TypeLib", "HKCR\\TypeLib"},
      {"AppID", "HKCR\\AppID"},
      {"Directory", "HKCR\\Directory"},
      {"the program files' class", "HKCR\\exefile"},
      {"the classes of the 32-bit view", "HKCR\\Wow6432Node\\CLSID"},
      {"the machine's classes", "HKLM\\SOFTWARE\\Classes"},
      {"CLSID through the machine's classes", "HKLM\\SOFTWARE\\Classes\\CLSID"},
      {"CLSID through the user's classes", "HKCU\\Software\\Classes\\CLSID"},
      {"CLSID through the classes hive", users + "_Classes\\CLSID"},
      {"the user's classes through the SID", users + "\\Software\\Classes"},
      {"a first-level key of the configuration", "HKEY_CURRENT_CONFIG\\System"},
      {"Session Manager", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"},
      {"Session Manager, blanks and case", "hklm\\system\\ControlSet001\\control\\ session manager \\"},
      {"a numbered control set's Print", "HKLM\\SYSTEM\\ControlSet002\\Control\\Print"},
      {"the device classes", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class"},
      {"the profile list", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"},
      {"the profile list in the 32-bit view", "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"},
      {"the fonts list", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"},
      {"the shared DLLs", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"},
      {"the user's file extensions", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer "},
      {"the user's Internet settings", users + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
      {"no root", "SOFTWARE\\Tarvell"},
      {"nothing", ""},
  };
  // Comparison must ignore case, blanks around a name and doubled or trailing separators, as the
  // variants of SOFTWARE and Session Manager show. A key with no root, and the empty key, are
  // refused too.
  for (const Case& c : cases) EXPECT_NE(WhyNotToDeleteKey(c.key), "") << c.what << ": " << c.key;
}

// A key one level below a refused key, such as an entry under Uninstall, App Paths, Services,
// Print Monitors or CLSID, belongs to the product. It must return an empty reason, while its
// parent is refused above.
TEST(RegistryGuard, KeysOfTheSetupsOwnStayDeletable) {
  struct Case {
    const char* what;
    std::string key;
  };
  const Case cases[] = {
      {"a product key", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvell Corporation\\TvDraft"},
      {"a company key", "HKLM\\SOFTWARE\\Tarvell Corporation"},
      {"a company key in the 32-bit view", "HKLM\\SOFTWARE\\Wow6432Node\\Tarvell Corporation"},
      {"a user's product key", "HKCU\\Software\\Tarvell Corporation\\TvDraft"},
      {"a user's product key through the SID", std::string("HKEY_USERS\\") + kSid + "\\Software\\Tarvell"},
      {"an uninstall entry", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TvDraft"},
      {"a Run value's product key", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Tarvell"},
      {"a file type", "HKEY_CLASSES_ROOT\\.dft"},
      {"a program's class", "HKCR\\TvDraft.Document"},
      {"a class of its own", "HKCR\\CLSID\\{8C3D2A4E-1F00-4B6A-9E11-2F3C4D5E6F70}"},
      {"a file type through the user's classes", "HKCU\\Software\\Classes\\.dft"},
      {"a service of its own", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\TvDraftSpooler"},
      {"a printer monitor of its own", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\TvDraft Port"},
      {"an uninstall entry in the 32-bit view", "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{8C3D2A4E-1F00-4B6A-9E11-2F3C4D5E6F70}"},
      {"an App Paths entry", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TvDraft.exe"},
  };
  // An empty text means the key may be deleted.
  for (const Case& c : cases) EXPECT_EQ(WhyNotToDeleteKey(c.key), "") << c.what << ": " << c.key;
}

}  // namespace
