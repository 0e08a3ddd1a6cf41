/*
 * Keeps an in-memory file system behind IFiles: files map an exact path to a line list, folders
 * are a set of trimmed paths, and side sets record links, read-only, locked, hidden and compressed
 * paths and deletions. AddFile and AddFolder seed it, creating parent folders through
 * ForceFolders, so a seeded file's folder exists. Path lookups are exact string compares, while
 * the masks of ListFolder and ListFiles match letters case-insensitively through Matches. A test
 * steers failures through the failing and lockedFiles sets and through what it leaves out of the
 * maps.
 */
#pragma once
// Test-only: the file system in memory, as the file statements, the installed state, "Apply
// Changes", the language choice, the light-mode run and the wizard pages reach it. Files are
// line lists by path, folders a set of paths without trailing backslash (paths compare exactly
// as written); links, read-only files, files in use, attributes and what was deleted are
// recorded beside them.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "seams/files.h"

namespace pkw::test {

class FakeFiles : public IFiles {
 public:
  // Map order is the byte order of paths, which is the order ListFiles reports names in.
  std::map<std::string, winlib::TStringList> files;  // path -> lines
  std::set<std::string> folders;                     // without trailing backslash
  std::set<std::string> links;                       // folders that are links (never entered)
  std::set<std::string> readOnly;
  std::set<std::string> hidden, compressed, uncompressed;
  // Paths given to DeleteAtReboot, in call order; the files themselves stay.
  std::vector<std::string> rebootDeletes;
  // Files in use: never replaced, and they survive RemoveFolderTree.
  std::set<std::string> lockedFiles;
  // Only DeleteFileNormal and RemoveFolder append here.
  std::vector<std::string> deleted;              // every path deleted or removed, in order
  std::map<std::string, std::string> longNames;  // path -> the name as the file system spells it
  std::map<std::string, std::string> shortPaths;
  std::map<std::string, std::pair<uint64_t, uint64_t>> disks;  // path -> free, total
  std::map<std::string, std::string> ini;                      // "file|section|key" -> value
  // Every key ReadIniEntry was asked for, whether or not it was found.
  std::vector<std::string> iniReads;
  std::map<std::string, std::string> finalPaths;  // full path -> what it names after links
  // Copied into each FactsOf answer unchanged, like systemTrees and ownAreas.
  std::vector<std::string> systemFolders = {"C:\\users\\u",          "C:\\users",         "C:\\windows",
                                            "C:\\windows\\system32", "C:\\Program Files", "C:\\ProgramData"};
  std::vector<std::string> systemTrees = {"C:\\windows"};
  std::vector<std::string> ownAreas = {"C:\\users\\u\\AppData\\Local\\Temp"};
  // The moves, copies and removals that fail: "move <from>", "copy <to>", "remove <path>".
  std::set<std::string> failing;
  // ListFiles answers in reverse name order, so that a caller cannot rely on the system's order.
  bool reverseListings = false;
  // Counter behind NewTempFile names: the first call gives pkw1.TMP.
  int tempCount = 0;
  // Counts ListFolder calls only; ListFiles leaves it alone.
  int listings = 0;

  // Drops trailing backslashes but keeps a drive root: "C:\" (three characters) stays, while
  // "C:\x\" becomes "C:\x".
  static std::string Trim(std::string_view p) {
    std::string s(p);
    while (s.size() > 3 && s.back() == '\\') s.pop_back();
    return s;
  }
  // Everything before the last backslash: "C:" for "C:\a", and the empty string for a bare name.
  static std::string Parent(std::string_view path) {
    size_t s = path.rfind('\\');
    return s == std::string_view::npos ? std::string() : std::string(path.substr(0, s));
  }
  // True for descendants at any depth: "C:\a\b\c" is below "C:\a", but "C:\ab" and "C:\a" itself
  // are not.
  static bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size() + 1, folder + "\\") == 0;
  }

  // The folder and its parents ("C:" too).
  void AddFolder(const std::string& path, bool link = false) {
    // ForceFolders adds the ancestors; the path is trimmed so a trailing backslash is not stored.
    ForceFolders(path);
    folders.insert(Trim(path));
    if (link) links.insert(Trim(path));
  }
  // The file with its parent folders.
  void AddFile(const std::string& path, std::initializer_list<std::string> lines = {}) {
    ForceFolders(Parent(path));
    winlib::TStringList l;
    for (auto& line : lines) l.Add(line);
    // Replaces any file already at that path; its read-only and lock marks stay as they were.
    files[path] = l;
  }

  // "*" and "?" as the system matches them; "*.*" matches every name.
  static bool Matches(std::string_view mask, std::string_view name) {
    // Catch-all masks short-cut, so "*.*" also matches names without a dot.
    if (mask == "*.*" || mask == "*") return true;
    if (mask.empty()) return name.empty();
    // A star tries every split, the empty one included: "*.txt" against "a.txt" fails at offset 0
    // and succeeds at offset 1.
    if (mask[0] == '*') {
      for (size_t i = 0; i <= name.size(); ++i)
        if (Matches(mask.substr(1), name.substr(i))) return true;
      return false;
    }
    if (name.empty()) return false;
    // Letters compare through tolower, so "A?C" matches "abc".
    return (mask[0] == '?' ||
            std::tolower(static_cast<unsigned char>(mask[0])) == std::tolower(static_cast<unsigned char>(name[0]))) &&
           Matches(mask.substr(1), name.substr(1));
  }

  // ---- The file statements' questions ----
  bool ListFolder(std::string_view pattern, std::vector<FolderEntry>& entries) override {
    ++listings;
    // "C:\src\*.txt" gives folder "C:\src" and mask "*.txt"; with no backslash, npos makes both
    // the folder and the mask the whole pattern.
    const size_t cut = pattern.rfind('\\');
    const std::string folder(pattern.substr(0, cut));
    const std::string mask(pattern.substr(cut + 1));
    // The folder is looked up untrimmed; when it is unknown, entries stay untouched and false is
    // returned.
    if (!folders.count(folder)) return false;
    std::map<std::string, FolderEntry> found;  // in the order of names, as a listing of the disk
    // Keeps only direct children whose name meets the mask; a folder is flagged as a link when
    // links holds its path.
    auto take = [&](const std::string& path, bool directory) {
      if (!Below(path, folder)) return;
      const std::string name = path.substr(folder.size() + 1);
      if (name.find('\\') != std::string::npos || !Matches(mask, name)) return;
      // A path that is both a folder and a file ends as the file entry, since files are taken
      // second.
      found[path] = {name, directory, directory && links.count(path) > 0};
    };
    for (const std::string& path : folders) take(path, true);
    for (const auto& [path, lines] : files) take(path, false);
    // Appends after whatever entries already held.
    for (auto& [path, entry] : found) entries.push_back(entry);
    return true;
  }
  // Exact key, so a folder path answers false.
  bool FileExists(std::string_view path) override { return files.count(std::string(path)) > 0; }
  // Trimmed first, so "C:\x\" and "C:\x" both find the folder.
  bool FolderExists(std::string_view path) override { return folders.count(Trim(path)) > 0; }
  // Fails when the path is absent; lock marks are not consulted, while the read-only mark is
  // cleared and the deletion logged.
  bool DeleteFileNormal(std::string_view path) override {
    if (!files.erase(std::string(path))) return false;
    readOnly.erase(std::string(path));
    deleted.emplace_back(path);
    return true;
  }
  // Exact untrimmed path; fails while any file or folder lies beneath it, and also drops its link
  // mark.
  bool RemoveFolder(std::string_view path) override {
    const std::string p(path);
    if (!folders.count(p)) return false;
    for (const std::string& f : folders)
      if (Below(f, p)) return false;  // not empty
    for (const auto& [f, lines] : files)
      if (Below(f, p)) return false;
    deleted.push_back(p);
    folders.erase(p);
    links.erase(p);
    return true;
  }
  // The folder is resolved against base "C:\" through FullPathName, then mapped through
  // finalPaths, falling back to itself.
  FolderFacts FactsOf(std::string_view folder) override {
    FolderFacts facts;
    facts.fullPath = FullPathName(folder, "C:\\");
    auto final = finalPaths.find(facts.fullPath);
    facts.finalPath = final == finalPaths.end() ? facts.fullPath : final->second;
    facts.reparsePoint = links.count(facts.fullPath) > 0;
    facts.systemFolders = systemFolders;
    facts.systemTrees = systemTrees;
    facts.ownAreas = ownAreas;
    return facts;
  }
  // The folder is joined without a separator, so it must end in a backslash for the name to fall
  // inside it; files[path] creates the empty file. Names are hex: the tenth call gives pkwA.TMP.
  std::string NewTempFile(std::string_view folder) override {
    char name[32];
    std::snprintf(name, sizeof name, "pkw%X.TMP", ++tempCount);
    const std::string path = std::string(folder) + name;
    files[path];
    return path;
  }
  // Empty string when no short form was registered for the exact path.
  std::string ShortPath(std::string_view path) override {
    auto it = shortPaths.find(std::string(path));
    return it == shortPaths.end() ? std::string() : it->second;
  }
  // A registered spelling wins; otherwise the last path component if the path is a file or an
  // untrimmed folder, else the empty string.
  std::string FoundName(std::string_view path) override {
    auto it = longNames.find(std::string(path));
    if (it != longNames.end()) return it->second;
    const bool exists = files.count(std::string(path)) || folders.count(std::string(path));
    return exists ? std::string(path.substr(path.rfind('\\') + 1)) : std::string();
  }
  // False, with both outputs untouched, when no disk is registered for the exact path.
  bool DiskSpace(std::string_view path, uint64_t& freeBytes, uint64_t& totalBytes) override {
    auto it = disks.find(std::string(path));
    if (it == disks.end()) return false;
    freeBytes = it->second.first;
    totalBytes = it->second.second;
    return true;
  }
  // Copies the whole line list; false when the path is absent.
  bool ReadLines(std::string_view path, winlib::TStringList& lines) override {
    auto it = files.find(std::string(path));
    if (it == files.end()) return false;
    lines = it->second;
    return true;
  }
  // Locked files refuse; otherwise the read-only mark goes and the file is created if missing,
  // whether or not its folder exists.
  bool ReplaceLines(std::string_view path, const winlib::TStringList& lines) override {
    const std::string p(path);
    if (lockedFiles.count(p)) return false;
    readOnly.erase(p);
    // As written to the disk: a line holding line breaks reads back as several.
    winlib::TStringList& written = files[p];
    written.Clear();
    for (const std::string& line : lines) {
      size_t start = 0;
      // Splits on CRLF: "a\r\nb" becomes "a" and "b", and a trailing CRLF leaves an empty last
      // line.
      for (size_t end; (end = line.find("\r\n", start)) != std::string::npos; start = end + 2)
        written.Add(line.substr(start, end - start));
      written.Add(line.substr(start));
    }
    return true;
  }
  // The key is recorded even when absent; values come back cut to 259 characters, so a
  // 300-character value reads as its first 259.
  std::string ReadIniEntry(std::string_view file, std::string_view section, std::string_view key) override {
    const std::string k = std::string(file) + "|" + std::string(section) + "|" + std::string(key);
    iniReads.push_back(k);
    auto it = ini.find(k);
    return it == ini.end() ? std::string() : it->second.substr(0, 259);
  }

  // ---- The installed state's files and folders ----
  bool WriteLines(std::string_view path, const winlib::TStringList& lines) override {
    // Unlike ReplaceLines, needs the parent folder and ignores locks and read-only marks.
    if (!FolderExists(Parent(path))) return false;
    files[std::string(path)] = lines;
    return true;
  }
  // No deleted record and no lock check.
  bool RemoveFile(std::string_view path) override { return files.erase(std::string(path)) > 0; }
  // Only a failing entry "remove <path>" fails it; a missing file still succeeds.
  bool RemoveFileWhenFree(std::string_view path) override {
    if (failing.count("remove " + std::string(path))) return false;
    files.erase(std::string(path));
    return true;
  }
  // Fails on a failing entry "move <from>", a missing source, any existing target file or folder,
  // or a missing target folder; attribute marks stay on the old path.
  bool MoveFileNoReplace(std::string_view from, std::string_view to) override {
    auto it = files.find(std::string(from));
    if (failing.count("move " + std::string(from)) || it == files.end() || Exists(to) || !FolderExists(Parent(to)))
      return false;
    winlib::TStringList lines = std::move(it->second);
    files.erase(it);
    files[std::string(to)] = std::move(lines);
    return true;
  }
  // Failures here are keyed by the target: "copy <to>".
  bool CopyFileNew(std::string_view from, std::string_view to) override {
    auto it = files.find(std::string(from));
    if (failing.count("copy " + std::string(to)) || it == files.end() || Exists(to) || !FolderExists(Parent(to)))
      return false;
    winlib::TStringList copy = it->second;
    files[std::string(to)] = std::move(copy);
    return true;
  }
  // Overwrites an existing target, and no failing entry applies.
  bool CopyFileOver(std::string_view from, std::string_view to) override {
    auto it = files.find(std::string(from));
    if (it == files.end() || !FolderExists(Parent(to))) return false;
    winlib::TStringList copy;
    copy = it->second;
    files[std::string(to)] = copy;
    return true;
  }
  // Inserts the path and each ancestor while it is longer than two characters: "C:\a\b" adds
  // "C:\a\b" and "C:\a" and stops at "C:". Always true.
  bool ForceFolders(std::string_view path) override {
    std::string p = Trim(path);
    while (p.size() > 2) {
      folders.insert(p);
      size_t s = p.rfind('\\');
      if (s == std::string::npos) break;
      p.resize(s);
    }
    return true;
  }
  // Refuses while any file or folder path starts with the folder plus a backslash; true only if
  // the folder itself was present. Nothing goes to deleted.
  bool RemoveEmptyFolder(std::string_view path) override {
    std::string p = Trim(path) + "\\";
    for (auto& [f, l] : files)
      if (f.rfind(p, 0) == 0) return false;
    for (auto& f : folders)
      if (f.rfind(p, 0) == 0) return false;
    return folders.erase(Trim(path)) > 0;
  }
  // Unlocked files beneath go first; if a locked one remains, it returns false with the others
  // already gone and all folders kept. Otherwise it removes every folder beneath and the folder
  // itself, and returns true even if the folder never existed.
  bool RemoveFolderTree(std::string_view path) override {
    std::string p = Trim(path) + "\\";
    bool kept = false;
    for (auto it = files.begin(); it != files.end();) {
      if (it->first.rfind(p, 0) == 0 && !lockedFiles.count(it->first))
        it = files.erase(it);
      else {
        if (it->first.rfind(p, 0) == 0) kept = true;
        ++it;
      }
    }
    if (kept) return false;
    for (auto it = folders.begin(); it != folders.end();) it = it->rfind(p, 0) == 0 ? folders.erase(it) : std::next(it);
    folders.erase(Trim(path));
    return true;
  }
  // Rewrites the path prefix of files, folders and locked files, so "C:\a\x.txt" moved from "C:\a"
  // to "C:\b" becomes "C:\b\x.txt". Fails when the source is missing or the target exists; the
  // target's parent is not checked.
  bool MoveFolder(std::string_view from, std::string_view to) override {
    std::string f = Trim(from), t = Trim(to);
    if (!folders.count(f) || folders.count(t)) return false;
    std::map<std::string, winlib::TStringList> moved;
    for (auto it = files.begin(); it != files.end();) {
      if (it->first.rfind(f + "\\", 0) == 0) {
        moved[t + it->first.substr(f.size())] = it->second;
        it = files.erase(it);
      } else {
        ++it;
      }
    }
    // Inserted only after the scan, so renamed keys are not met again mid-iteration.
    for (auto& [k, v] : moved) files[k] = v;
    std::set<std::string> newFolders;
    for (auto it = folders.begin(); it != folders.end();) {
      if (*it == f || it->rfind(f + "\\", 0) == 0) {
        newFolders.insert(t + it->substr(f.size()));
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
    folders.insert(newFolders.begin(), newFolders.end());
    // Iterates a copy because lockedFiles changes inside the loop.
    for (auto& k : std::set<std::string>(lockedFiles))
      if (k.rfind(f + "\\", 0) == 0) {
        lockedFiles.erase(k);
        lockedFiles.insert(t + k.substr(f.size()));
      }
    return true;
  }
  void DeleteAtReboot(std::string_view path) override { rebootDeletes.emplace_back(path); }
  void SetHidden(std::string_view path) override { hidden.insert(Trim(path)); }
  // Keeps the two sets exclusive: turning compression on removes the path from uncompressed, and
  // turning it off does the reverse.
  void CompressPath(std::string_view path, bool on) override {
    (on ? compressed : uncompressed).insert(Trim(path));
    (on ? uncompressed : compressed).erase(Trim(path));
  }
  // Unlike ListFolder, accepts "/" as well, keeps the separator in the prefix, does not need the
  // folder to exist, and lists file names only.
  std::vector<std::string> ListFiles(std::string_view pattern) override {
    const size_t cut = pattern.find_last_of("\\/");
    std::vector<std::string> names;
    if (cut == std::string_view::npos) return names;
    const std::string folder(pattern.substr(0, cut + 1)), mask(pattern.substr(cut + 1));
    for (auto& [f, l] : files) {
      if (f.rfind(folder, 0) != 0) continue;
      std::string name = f.substr(folder.size());
      if (name.find_first_of("\\/") == std::string::npos && Matches(mask, name)) names.push_back(name);
    }
    if (reverseListings) std::reverse(names.begin(), names.end());
    return names;
  }
  // A file at the exact path, or a folder at its trimmed path.
  bool Exists(std::string_view path) const { return files.count(std::string(path)) || folders.count(Trim(path)); }
};

}  // namespace pkw::test
