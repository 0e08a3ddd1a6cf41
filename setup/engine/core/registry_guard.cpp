#include "core/registry_guard.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "portable/string_list.h"

namespace pkw {

namespace {

using Names = std::vector<std::string>;

// The key's names in upper case, blanks around each cut and empty ones dropped, as the
// registry matches them.
Names NamesOf(std::string_view key) {
  Names names;
  size_t start = 0;
  while (start <= key.size()) {
    const size_t end = std::min(key.find('\\', start), key.size());
    const std::string_view name = winlib::Trim(key.substr(start, end - start));
    if (!name.empty()) names.push_back(winlib::AnsiUpperCase(name));
    start = end + 1;
  }
  return names;
}

bool Is(const std::string& name, std::initializer_list<std::string_view> any) {
  return std::find(any.begin(), any.end(), name) != any.end();
}

// The hive a key lies in, seen alike from every place that shows it.
enum class Space { Classes, User, Machine, Software, Config, Users, Unknown };

Space RootSpace(const std::string& root) {
  if (Is(root, {"HKEY_CLASSES_ROOT", "HKCR"})) return Space::Classes;
  if (Is(root, {"HKEY_CURRENT_USER", "HKCU"})) return Space::User;
  if (Is(root, {"HKEY_LOCAL_MACHINE", "HKLM"})) return Space::Machine;
  if (Is(root, {"HKEY_USERS", "HKU"})) return Space::Users;
  if (Is(root, {"HKEY_CURRENT_CONFIG", "HKCC"})) return Space::Config;
  return Space::Unknown;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

struct Placed {
  Space space;
  Names rest;  // the names below the space's own top
};

// HKEY_USERS\<SID> is a user's hive and HKEY_USERS\<SID>_Classes its classes; Software\Classes
// of a user or the machine is the class root; the 32-bit view's Wow6432Node is the same place
// again. Each is moved to the one space it stands for, so every spelling meets the same rules.
Placed Place(Space space, Names rest) {
  auto drop = [&rest](size_t n) { rest.erase(rest.begin(), rest.begin() + static_cast<long>(n)); };
  if (space == Space::Users && !rest.empty()) {
    space = EndsWith(rest.front(), "_CLASSES") ? Space::Classes : Space::User;
    drop(1);
  }
  if ((space == Space::User || space == Space::Machine) && !rest.empty() && rest.front() == "SOFTWARE") {
    space = Space::Software;
    drop(1);
  }
  if (space == Space::Software && !rest.empty() && rest.front() == "WOW6432NODE") drop(1);
  if (space == Space::Software && !rest.empty() && rest.front() == "CLASSES") {
    space = Space::Classes;
    drop(1);
  }
  if (space == Space::Classes && !rest.empty() && rest.front() == "WOW6432NODE") drop(1);
  return {space, std::move(rest)};
}

std::string Joined(const Names& names) {
  std::string text;
  for (const std::string& name : names) (text += text.empty() ? "" : "\\") += name;
  return text;
}

bool IsClassRoot(const std::string& name) {
  return Is(name, {"*",
                   ".BAT",
                   ".CMD",
                   ".COM",
                   ".DLL",
                   ".EXE",
                   ".LNK",
                   "ALLFILESYSTEMOBJECTS",
                   "APPID",
                   "APPLICATIONS",
                   "BATFILE",
                   "CLSID",
                   "CMDFILE",
                   "COMFILE",
                   "COMPONENT CATEGORIES",
                   "DESKTOPBACKGROUND",
                   "DIRECTORY",
                   "DLLFILE",
                   "DRIVE",
                   "EXEFILE",
                   "FILE",
                   "FOLDER",
                   "HTTP",
                   "HTTPS",
                   "INSTALLER",
                   "INTERFACE",
                   "LIBRARYFOLDER",
                   "LNKFILE",
                   "LOCAL SETTINGS",
                   "MEDIA TYPE",
                   "MIME",
                   "NETWORK",
                   "PRINTERS",
                   "PROTOCOLS",
                   "RECORD",
                   "SYSTEMFILEASSOCIATIONS",
                   "TYPELIB",
                   "UNKNOWN"});
}

// Keys of Software (the machine's or a user's, either view) that the system keeps.
bool IsStandardSoftwareKey(const Names& rest) {
  const std::string path = Joined(rest);
  return Is(path, {"MICROSOFT",
                   "POLICIES",
                   "POLICIES\\MICROSOFT",
                   "CLIENTS",
                   "REGISTEREDAPPLICATIONS",
                   "MICROSOFT\\CRYPTOGRAPHY",
                   "MICROSOFT\\SYSTEMCERTIFICATES",
                   "MICROSOFT\\WINDOWS",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP PATHS",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION\\INSTALLER",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION\\POLICIES",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION\\SHELL EXTENSIONS",
                   "MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL",
                   "MICROSOFT\\WINDOWS NT",
                   "MICROSOFT\\WINDOWS NT\\CURRENTVERSION",
                   "MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\WINLOGON"});
}

// Each key directly below the system's two CurrentVersion keys (Explorer, Uninstall, ProfileList,
// Fonts...) is the system's; the keys below those (an Uninstall\<product>) may be a setup's own.
bool IsCurrentVersionChild(const Names& rest) {
  return rest.size() == 4 && rest[0] == "MICROSOFT" && (rest[1] == "WINDOWS" || rest[1] == "WINDOWS NT") &&
         rest[2] == "CURRENTVERSION";
}

// The machine's hives other than SOFTWARE (SYSTEM, SAM, SECURITY, HARDWARE...) hold nothing of
// a setup's down to their second level, nor the control sets' own keys at the third, nor the
// keys directly below a control set's Control (Session Manager, Print, Class...).
bool IsMachineSystemKey(const Names& rest) {
  if (rest.size() <= 2) return true;
  const std::string& set = rest[1];
  const bool controlSet = set == "CURRENTCONTROLSET" || (set.rfind("CONTROLSET", 0) == 0 && set.size() == 13);
  if (rest[0] != "SYSTEM" || !controlSet) return false;
  return rest.size() == 3 || (rest.size() == 4 && rest[2] == "CONTROL");
}

}  // namespace

std::string WhyNotToDeleteKey(std::string_view fullKey) {
  Names names = NamesOf(fullKey);
  if (names.empty()) return "no key";
  const Space rootSpace = RootSpace(names.front());
  if (rootSpace == Space::Unknown) return "no root key \"" + names.front() + "\"";
  names.erase(names.begin());
  if (names.empty()) return "a root key";
  if (rootSpace == Space::Users && names.size() == 1) return "the top of a user's hive";
  const Placed placed = Place(rootSpace, std::move(names));
  const Names& rest = placed.rest;
  const char* standard = "a key of the system's own";
  switch (placed.space) {
    case Space::Classes:
      if (rest.empty()) return "the top of the classes";
      if (rest.size() == 1 && IsClassRoot(rest.front())) return standard;
      break;
    case Space::Software:
      if (rest.empty() || IsStandardSoftwareKey(rest) || IsCurrentVersionChild(rest)) return standard;
      break;
    case Space::User:
    case Space::Config:
      if (rest.size() <= 1) return standard;
      break;
    case Space::Machine:
      if (IsMachineSystemKey(rest)) return standard;
      break;
    case Space::Users:
    case Space::Unknown:
      break;
  }
  return std::string();
}

}  // namespace pkw
