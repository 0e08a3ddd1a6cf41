/*
 * Text helpers for Windows-style paths. They split names at the last backslash or colon, add or
 * strip one trailing backslash, and recognise drive, share and device-prefixed forms, all without
 * touching the file system themselves. ExpandLongPathName leaves each per-level lookup to a
 * caller-supplied function and builds the result from the root outwards.
 */
#include "core/path_text.h"

#include "portable/ansi_case.h"

namespace pkw {

std::string IncludeBackslash(std::string_view path) {
  std::string r(path);
  // An empty path stays empty rather than becoming a lone backslash.
  if (!r.empty() && r.back() != '\\') r += '\\';
  return r;
}

std::string ExcludeBackslash(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

std::string_view ExtractFileNamePart(std::string_view path) {
  // Forward slashes do not split here, so "C:dir/a.txt" yields "dir/a.txt".
  size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view ExtractFolderPart(std::string_view path) {
  size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

std::string ExtractFileTitle(std::string_view path) {
  std::string_view name = ExtractFileNamePart(path);
  // The dot is searched for only within the name part. So "C:\v1.2\readme" keeps the title
  // "readme", and in "a.tar.gz" only ".gz" is the extension.
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string ExtractFileExtNoDot(std::string_view path) {
  std::string_view name = ExtractFileNamePart(path);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string_view name = ExtractFileNamePart(path);
  size_t dot = name.rfind('.');
  // keep is the dot's offset in the whole path. For "C:\d\a.txt" (10 characters) and the name
  // "a.txt", 10 - 5 + 1 = 6, so the extension ".log" gives "C:\d\a.log".
  size_t keep = dot == std::string_view::npos ? path.size() : path.size() - name.size() + dot;
  return std::string(path.substr(0, keep)) + std::string(ext);
}

bool IsDriveOrShareRoot(std::string_view path) {
  // Long-path prefixes name the same roots.
  std::string p(path);
  bool prefixed = false;
  if (p.rfind("\\\\?\\UNC\\", 0) == 0) {
    // The 8-character prefix "\\?\UNC\" becomes the plain "\\" of a share, which the share test
    // below then counts.
    p = "\\\\" + p.substr(8);
  } else if (p.rfind("\\\\?\\", 0) == 0 || p.rfind("\\??\\", 0) == 0) {
    p = p.substr(4);
    prefixed = true;
  }
  while (!p.empty() && p.back() == '\\') p.pop_back();
  // A path of nothing but backslashes, such as "\", counts as a root, and so does an empty path.
  if (p.empty()) return true;
  if (prefixed && p.find('\\') == std::string::npos) return true;  // \\?\C: or \\?\Volume{...}
  // Two characters ending in a colon, such as "C:", count as a drive root.
  if (p.size() == 2 && p[1] == ':') return true;
  if (p.rfind("\\\\", 0) == 0) {
    // \\server\share: a root while at most two parts follow the leading backslashes.
    int parts = 0;
    bool inPart = false;
    for (size_t i = 2; i < p.size(); ++i) {
      if (p[i] == '\\') {
        inPart = false;
      } else if (!inPart) {
        inPart = true;
        ++parts;
      }
    }
    // "\\srv\share" has two parts and is a root; "\\srv\share\dir" has three and is not; "\\srv"
    // alone also counts.
    return parts <= 2;
  }
  return false;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:\" and whatever follows.
bool IsDriveAbsolute(std::string_view p) { return p.size() >= 3 && IsLetter(p[0]) && p[1] == ':' && IsSeparator(p[2]); }

// Two separators, a server's name, a separator and a share's name.
bool IsShareAbsolute(std::string_view p) {
  if (p.size() < 2 || !IsSeparator(p[0]) || !IsSeparator(p[1])) return false;
  size_t at = 2;
  const auto name = [&p, &at] {
    const size_t start = at;
    while (at < p.size() && !IsSeparator(p[at])) ++at;
    return at > start;
  };
  // Both names must be non-empty, so "\\srv" and "\\srv\" fail while "\\srv\sh" passes. Anything
  // after the share is not examined.
  if (!name() || at == p.size()) return false;
  ++at;
  return name();
}

}  // namespace

bool IsAbsolutePath(std::string_view path) {
  // "\\?\", "\\.\" (either separator) and the system's own "\??\" take the path as it is.
  const bool device = path.size() >= 4 && IsSeparator(path[3]) &&
                      ((IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.')) ||
                       path.substr(0, 4) == "\\??\\");
  // Without a device prefix, "C:foo" and "\dir" are relative; only "X:\" or a full
  // "\\server\share" qualifies.
  if (!device) return IsDriveAbsolute(path) || IsShareAbsolute(path);
  const std::string_view rest = path.substr(4);
  // After the prefix, a case-insensitive "UNC" followed by a separator turns the rest into a share
  // path. Otherwise the rest must be a drive path, so a device name such as "\\.\X" is not
  // absolute.
  if (rest.size() >= 4 && winlib::AnsiSameText(rest.substr(0, 3), "UNC") && IsSeparator(rest[3]))
    return IsShareAbsolute("\\\\" + std::string(rest.substr(4)));
  return IsDriveAbsolute(rest);
}

bool IsLegalFileName(std::string_view name) {
  // Only the name part is checked, and backslash and colon cannot appear in it because they end
  // the folder part.
  return ExtractFileNamePart(name).find_first_of("/*?\"<>|") == std::string_view::npos;
}

SplitText SplitAt(std::string_view text, std::string_view separator) {
  // An empty separator is treated as not found, which gives the whole text and an empty second
  // part. Otherwise only the first occurrence splits.
  const size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  if (at == std::string_view::npos) return {std::string(text), std::string()};
  return {std::string(text.substr(0, at)), std::string(text.substr(at + separator.size()))};
}

std::string RemoveQuotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

// Quotes are removed before the trailing backslash, so a quoted path that ends in a backslash
// still loses it.
std::string UnquotePath(std::string_view path) { return ExcludeBackslash(RemoveQuotes(path)); }

std::string ExpandLongPathName(std::string_view path, const std::function<std::string(std::string_view)>& foundName) {
  const std::string p = UnquotePath(path);
  const std::string folder = ExcludeBackslash(ExtractFolderPart(p));
  // Recursion stops at a path with no folder, at a root such as "C:" whose folder part is itself,
  // or at a path whose name part is empty.
  if (folder.empty() || folder == p || ExtractFileNamePart(p).empty()) return p;
  // Folders are expanded first, from the root outwards. foundName then receives the whole
  // unexpanded path, and its answer replaces only the last part.
  const std::string parent = ExpandLongPathName(folder, foundName);
  const std::string found = foundName(p);
  // An empty answer returns the path as given, dropping any expansion already made to its folders.
  if (found.empty()) return p;
  return IncludeBackslash(parent) + found;
}

}  // namespace pkw
