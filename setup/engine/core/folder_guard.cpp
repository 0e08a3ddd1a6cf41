#include "core/folder_guard.h"

#include <algorithm>

#include "core/path_text.h"
#include "core/shell_folder_kinds.h"
#include "portable/string_list.h"

namespace pkw {

namespace {

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

bool IsDriveLetter(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// The root of an absolute path ("C:" or "\\server\share") and the rest after it; an empty
// root when the path is not absolute.
struct Rooted {
  std::string root;
  std::string_view rest;
};

Rooted SplitRoot(std::string_view p) {
  if (IsDriveLetter(p) && (p.size() == 2 || p[2] == '\\')) return {std::string(p.substr(0, 2)), p.substr(2)};
  if (!StartsWith(p, "\\\\")) return {};
  size_t server = 2;
  while (server < p.size() && p[server] == '\\') ++server;
  const size_t serverEnd = std::min(p.find('\\', server), p.size());
  size_t share = serverEnd;
  while (share < p.size() && p[share] == '\\') ++share;
  const size_t shareEnd = std::min(p.find('\\', share), p.size());
  std::string root = "\\\\" + std::string(p.substr(server, serverEnd - server));
  if (share < shareEnd) root += "\\" + std::string(p.substr(share, shareEnd - share));
  return {root, p.substr(shareEnd)};
}

// The names of rest with "." and ".." resolved; the last name loses its trailing dots and
// blanks unless the path ends with a separator.
std::vector<std::string> ResolveNames(std::string_view rest) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find('\\', start), rest.size());
    std::string name(rest.substr(start, end - start));
    if (end == rest.size() && name != "." && name != "..")
      while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(std::move(name));
    }
    start = end + 1;
  }
  return names;
}

// The path with "/" read as "\" and a device prefix dropped; false for a device that is no
// drive ("\\.\PhysicalDrive0", "\\?\Volume{...}").
bool DropDevicePrefix(std::string& p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  for (std::string_view unc : {"\\\\?\\UNC\\", "\\\\.\\UNC\\", "\\??\\UNC\\"}) {
    if (StartsWith(winlib::AnsiUpperCase(p), unc)) {
      p = "\\\\" + p.substr(unc.size());
      return true;
    }
  }
  for (std::string_view device : {"\\\\?\\", "\\\\.\\", "\\??\\"}) {
    if (StartsWith(p, device)) {
      p.erase(0, device.size());
      if (!IsDriveLetter(p)) return false;
      if (p.size() == 2) p += '\\';  // the volume itself: its root
      return true;
    }
  }
  return true;
}

}  // namespace

std::string FullPathName(std::string_view path, std::string_view currentFolder) {
  std::string p(path);
  if (p.empty() || !DropDevicePrefix(p)) return std::string();
  if (IsDriveLetter(p) && (p.size() == 2 || p[2] != '\\')) {
    // Drive-relative: from the current folder when it is on that drive, else from the root.
    const bool here = winlib::AnsiSameText(std::string_view(currentFolder).substr(0, 2), p.substr(0, 2));
    const std::string base = here ? std::string(currentFolder) : p.substr(0, 2) + "\\";
    p = base + "\\" + p.substr(2);
  } else if (!IsDriveLetter(p) && !StartsWith(p, "\\")) {
    if (currentFolder.empty()) return std::string();
    p = std::string(currentFolder) + "\\" + p;
  } else if (StartsWith(p, "\\") && !StartsWith(p, "\\\\")) {
    const Rooted current = SplitRoot(currentFolder);
    if (current.root.empty()) return std::string();
    p = current.root + p;
  }
  // The current folder can hold a device prefix or "/" of its own.
  if (!DropDevicePrefix(p)) return std::string();
  const Rooted rooted = SplitRoot(p);
  if (rooted.root.empty()) return std::string();
  std::string full = rooted.root;
  for (const std::string& name : ResolveNames(rooted.rest)) (full += '\\') += name;
  if (full.size() == 2 && full[1] == ':') full += '\\';
  return full;
}

namespace {

// Whether folder is inside (or is) base, both full paths.
bool SameOrInside(std::string_view folder, std::string_view base) {
  const std::string f = winlib::AnsiUpperCase(ExcludeBackslash(folder));
  const std::string b = winlib::AnsiUpperCase(ExcludeBackslash(base));
  return !b.empty() && (f == b || StartsWith(f, b + "\\"));
}

// The folders as full paths, those that resolve to none left out.
std::vector<std::string> FullPaths(const std::vector<std::string>& given) {
  std::vector<std::string> full;
  for (const std::string& folder : given)
    if (std::string f = FullPathName(folder, ""); !f.empty() && !IsDriveOrShareRoot(f)) full.push_back(std::move(f));
  return full;
}

// The first of the folders that one of the paths is or holds; '' when none.
std::string HeldFolder(const std::vector<std::string>& paths, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders)
    for (const std::string& path : paths)
      if (SameOrInside(folder, path)) return folder;
  return std::string();
}

// The profiles the paths are or lie in: the listed ones, and for a path below a profiles
// folder the folder directly below that on its way, listed or not.
std::vector<std::string> ProfilesOf(const std::vector<std::string>& paths, const std::vector<std::string>& holders,
                                    std::vector<std::string> profiles) {
  for (const std::string& holder : holders) {
    for (const std::string& path : paths) {
      if (path.size() <= holder.size() || !SameOrInside(path, holder)) continue;
      const size_t end = std::min(path.find('\\', holder.size() + 1), path.size());
      profiles.push_back(path.substr(0, end));
    }
  }
  return profiles;
}

// The folders of other owners the paths must not be or hold: the system folders, the profiles
// folders, and every profile of the paths with its system subfolders.
std::vector<std::string> GuardedFolders(const std::vector<std::string>& paths, const FolderFacts& facts) {
  std::vector<std::string> guarded = FullPaths(facts.systemFolders);
  const std::vector<std::string> holders = FullPaths(facts.profilesFolders);
  guarded.insert(guarded.end(), holders.begin(), holders.end());
  for (const std::string& profile : ProfilesOf(paths, holders, FullPaths(facts.profiles))) {
    guarded.push_back(profile);
    for (std::string& folder : SystemSubfolders(profile, "")) guarded.push_back(std::move(folder));
  }
  return guarded;
}

}  // namespace

std::vector<int> GuardedShellFolders() {
  std::vector<int> csidls;
  for (const ShellFolderKind& kind : kShellFolderKinds)
    for (int csidl : {kind.own, kind.common})
      if (csidl >= 0 && std::find(csidls.begin(), csidls.end(), csidl) == csidls.end()) csidls.push_back(csidl);
  // Windows (36), system (37), system x86 (41), Program Files x86 (42), Common Files x86 (44),
  // local application data (28), the common templates (45) and the resources (56).
  for (int csidl : {36, 37, 41, 42, 44, 28, 45, 56})
    if (std::find(csidls.begin(), csidls.end(), csidl) == csidls.end()) csidls.push_back(csidl);
  return csidls;
}

std::vector<std::string> SystemSubfolders(std::string_view profile, std::string_view programData) {
  std::vector<std::string> folders;
  if (!profile.empty()) {
    for (const char* name : {"AppData",
                             "AppData\\Local",
                             "AppData\\LocalLow",
                             "AppData\\Roaming",
                             "AppData\\Local\\Microsoft",
                             "AppData\\Local\\Microsoft\\Windows",
                             "AppData\\Local\\Programs",
                             "AppData\\Local\\Packages",
                             "AppData\\Roaming\\Microsoft",
                             "AppData\\Roaming\\Microsoft\\Windows",
                             "AppData\\Roaming\\Microsoft\\Crypto",
                             "AppData\\Roaming\\Microsoft\\Protect",
                             "AppData\\Roaming\\Microsoft\\Credentials",
                             "AppData\\Roaming\\Microsoft\\Internet Explorer",
                             "AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch",
                             "AppData\\Roaming\\Microsoft\\SystemCertificates",
                             "Contacts",
                             "Desktop",
                             "Documents",
                             "Downloads",
                             "Favorites",
                             "Links",
                             "Music",
                             "Pictures",
                             "Saved Games",
                             "Searches",
                             "Videos",
                             "OneDrive"})
      folders.push_back(IncludeBackslash(profile) + name);
  }
  if (!programData.empty()) {
    for (const char* name : {"Microsoft", "Microsoft\\Windows", "Microsoft\\Crypto", "Package Cache", "Packages",
                             "regid.1991-06.com.microsoft", "ssh", "USOPrivate", "USOShared"})
      folders.push_back(IncludeBackslash(programData) + name);
  }
  return folders;
}

std::string WhyNotToEmpty(const FolderFacts& facts) {
  if (facts.fullPath.empty()) return "no full path of a folder";
  const std::string final = facts.finalPath.empty() ? std::string() : FullPathName(facts.finalPath, "");
  if (IsDriveOrShareRoot(facts.fullPath) || (!facts.finalPath.empty() && (final.empty() || IsDriveOrShareRoot(final))))
    return "a drive or share root";
  if (facts.reparsePoint) return "a link or junction";
  std::vector<std::string> paths = {facts.fullPath};
  if (!final.empty()) paths.push_back(final);
  const std::vector<std::string> system = GuardedFolders(paths, facts);
  const std::vector<std::string> trees = FullPaths(facts.systemTrees);
  const std::vector<std::string> areas = FullPaths(facts.ownAreas);
  for (const std::vector<std::string>* folders : {&system, &trees, &areas})
    if (const std::string held = HeldFolder(paths, *folders); !held.empty())
      return "the system folder \"" + held + "\" or one holding it";
  // A temporary folder set to a system folder, or above one, opens nothing.
  std::vector<std::string> usable;
  for (const std::string& area : areas)
    if (HeldFolder({area}, system).empty() && HeldFolder({area}, trees).empty()) usable.push_back(area);
  for (const std::string& tree : trees) {
    for (const std::string& path : paths) {
      const auto below = [&path](const std::string& area) { return SameOrInside(path, area); };
      if (SameOrInside(path, tree) && std::none_of(usable.begin(), usable.end(), below))
        return "inside the system folder \"" + tree + "\"";
    }
  }
  return std::string();
}

}  // namespace pkw
