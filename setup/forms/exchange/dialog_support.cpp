/*
 * Helpers the pages share. A text cache keyed by upper-cased form and control names. Target-folder
 * arithmetic: the existing part, the missing tail, and what the edits show after a choice. Link
 * decoding and sorting for the HTML viewer. Support-file names and the text shown without them.
 * Progress-bar scaling and percent parsing. The folder helpers take a folderExists callback and
 * touch no file system themselves.
 */
#include "forms/exchange/dialog_support.h"

#include <algorithm>
#include <charconv>

#include "core/path_text.h"
#include "portable/string_list.h"

namespace pkw::forms {

namespace {

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         winlib::AsciiUpperCase(text.substr(0, prefix.size())) == winlib::AsciiUpperCase(prefix);
}

// The folder part of a path without its trailing backslash, then with one ('' stays '').
std::string ParentFolder(std::string_view path) {
  std::string_view p = path;
  // The trailing backslash goes first, so "C:\A\B\" yields "C:\A\". "C:\" yields "C:\" again,
  // which ends ExistingFolderPart's climb; "abc" yields ''.
  if (!p.empty() && p.back() == '\\') p.remove_suffix(1);
  const size_t slash = p.find_last_of("\\:");
  return IncludeBackslash(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1));
}

// "name.<language>.ext or name.ext"; with no language active just "name.ext", not "name..ext".
std::string FileChoice(std::string_view name, std::string_view language, std::string_view ext) {
  const std::string plain = std::string(name) + "." + std::string(ext);
  if (language.empty()) return plain;
  return std::string(name) + "." + std::string(language) + "." + std::string(ext) + " or " + plain;
}

}  // namespace

std::string DialogTextCache::Lookup(std::string_view formKey, std::string_view control) const {
  const std::string form = winlib::AsciiUpperCase(formKey), name = winlib::AsciiUpperCase(control);
  // A flat vector of triples searched in order; k + 2 < size skips a partial triple.
  for (size_t k = 0; k + 2 < entries_.size(); k += 3)
    if (entries_[k] == form && entries_[k + 1] == name) return entries_[k + 2];
  return std::string();
}

void DialogTextCache::Add(std::string_view formKey, std::string_view control, std::string_view text,
                          const std::function<std::string(std::string_view, std::string_view)>& translated) {
  // Lookup gives '' both for an absent text and for a cached empty one, so only a non-empty cached
  // text blocks the add.
  if (!Lookup(formKey, control).empty()) return;
  std::string chosen(text);
  if (translated) {
    std::string t = translated(formKey, control);
    if (!t.empty()) chosen = std::move(t);
  }
  entries_.push_back(winlib::AsciiUpperCase(formKey));
  entries_.push_back(winlib::AsciiUpperCase(control));
  entries_.push_back(std::move(chosen));
}

std::string CollapseDoubleBackslashes(std::string_view path) {
  std::string out;
  for (size_t k = 0; k < path.size(); ++k) {
    out += path[k];
    // Each pair becomes one backslash: four in a row give two, three give two.
    if (path[k] == '\\' && k + 1 < path.size() && path[k + 1] == '\\') ++k;
  }
  // A UNC path "\\server" collapses to "\server" and gets its leading backslash back.
  if (path.substr(0, 2) == "\\\\") out.insert(out.begin(), '\\');
  return out;
}

std::string ExistingFolderPart(std::string_view path, const std::function<bool(std::string_view)>& folderExists) {
  std::string base(path);
  // With only C:\A present, "C:\A\B\" fails, then "C:\A\" passes and is returned.
  while (!folderExists(base)) {
    std::string parent = ParentFolder(base);
    if (parent == base) break;
    base = std::move(parent);
  }
  return base;
}

std::string MissingTail(std::string_view target, const std::function<bool(std::string_view)>& folderExists) {
  const std::string base = ExistingFolderPart(target, folderExists);
  if (base.empty()) return std::string();
  // Target "C:\A\B\C" with base "C:\A\" gives n 5 and tail "B\C".
  const size_t n = IncludeBackslash(base).size();
  return n >= target.size() ? std::string() : std::string(target.substr(n));
}

std::string TargetAfterChoice(std::string_view shownTarget, std::string_view missingTail, std::string_view folder) {
  if (folder.empty()) return std::string();
  // With TARGETDIR undefined, the text is folder itself, which begins with folder and is returned
  // unchanged.
  const std::string text(shownTarget.empty() ? folder : shownTarget);
  if (StartsWithIgnoreCase(text, folder)) return text;
  return IncludeBackslash(folder) + std::string(missingTail);
}

std::string UrlToLocalPath(std::string_view url) {
  std::string s(url);
  for (;;) {
    const size_t p = s.find('%');
    // Decoding stops at the first '%' that is at position 0, has fewer than two characters after
    // it, or is not followed by two hex digits. Any escapes after it stay encoded.
    if (p == std::string::npos || p == 0 || s.size() - p < 3) break;
    if (!std::isxdigit(static_cast<unsigned char>(s[p + 1])) || !std::isxdigit(static_cast<unsigned char>(s[p + 2])))
      break;
    const int code = std::stoi(s.substr(p + 1, 2), nullptr, 16);
    s.replace(p, 3, 1, static_cast<char>(code));
  }
  // A text with no '/' (such as "readme.txt" or "C:\x") is only decoded.
  if (s.find('/') == std::string::npos) return s;
  const std::string upper = winlib::AsciiUpperCase(s);
  if (size_t p = upper.find("FILE:///"); p != std::string::npos)
    s.erase(p, 8);
  else if (size_t q = upper.find("FILE://"); q != std::string::npos)
    s.erase(q, 7);
  std::replace(s.begin(), s.end(), '|', ':');
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

HotSpot ClassifyHotSpot(std::string_view url) {
  HotSpot h;
  const std::string upper = winlib::AsciiUpperCase(url);
  // The colon search starts at index 2, so the drive colon of "C:\x.htm" does not make the link
  // non-local.
  const size_t colon = url.size() > 2 ? url.find(':', 2) : std::string_view::npos;
  if (colon == std::string_view::npos || upper.find("FILE:") != std::string::npos) {
    h.kind = HotSpot::Local;
    // "setup.exe /s" gives file "setup.exe" and parameters "/s"; without a blank, "page.htm?x=1"
    // is cut at '?'.
    size_t cut = url.find(' ');
    if (cut == std::string_view::npos) cut = url.find('?');
    h.file = std::string(url.substr(0, cut));
    if (cut != std::string_view::npos) h.parameters = std::string(url.substr(cut + 1));
    return h;
  }
  // Any other scheme with a colon stays Other, with an empty file.
  if (upper.find("MAILTO:") != std::string::npos || upper.find("HTTP:") != std::string::npos) {
    h.kind = HotSpot::Web;
    h.file = std::string(url);
  }
  return h;
}

std::vector<std::string> SupportFileCandidates(SupportFile kind, std::string_view language) {
  const std::string lang(language);
  switch (kind) {
    case SupportFile::ReadmeText:
      return {"readme." + lang + ".txt", "readme.txt"};
    case SupportFile::LicenceText:
      return {"license." + lang + ".txt", "license.txt"};
    case SupportFile::ReadmeRich:
      // The rich kinds fall back to the plain-text names when no RTF file exists.
      return {"readme." + lang + ".rtf", "readme.rtf", "readme." + lang + ".txt", "readme.txt"};
    case SupportFile::LicenceRich:
      return {"license." + lang + ".rtf", "license.rtf", "license." + lang + ".txt", "license.txt"};
    case SupportFile::HtmlPage:
      return {"index." + lang + ".htm", "index.htm"};
    case SupportFile::Movie:
      return {"movie." + lang + ".swf", "movie.swf"};
  }
  return {};
}

std::string MissingSupportFileText(SupportFile kind, std::string_view language) {
  const std::string tail = " file to your project as a support file/creative to display it here.";
  switch (kind) {
    case SupportFile::ReadmeText:
      return "Add a " + FileChoice("readme", language, "txt") + tail;
    case SupportFile::LicenceText:
      return "Add a " + FileChoice("license", language, "txt") + tail;
    case SupportFile::ReadmeRich:
      return "Add a " + FileChoice("readme", language, "rtf") + ", or " + FileChoice("readme", language, "txt") + tail;
    case SupportFile::LicenceRich:
      return "Add a " + FileChoice("license", language, "rtf") + ", or " + FileChoice("license", language, "txt") +
             tail;
    case SupportFile::HtmlPage:
      return "Add an index.htm file to your project to display it here, along with any other additional "
             "support/linked files.";
    case SupportFile::Movie:
      return "Add a movie.swf file to your project to display it here.";
  }
  return std::string();
}

BarRange ScaleProgress(int64_t position, int64_t max, int64_t min) {
  // Only max is tested. Dividing all three by 1024 keeps their ratio: a max of 5368709120 becomes
  // 5242880.
  if (max > 2147483647) return {max / 1024, min / 1024, position / 1024};
  return {max, min, position};
}

bool ProgressPercent(std::string_view value, bool emptyCounts, int& percent) {
  // Returning false leaves the bar as it is.
  if (value.empty() && !emptyCounts) return false;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // An empty text when it counts, a non-number, or trailing characters such as "50%" all give 100.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
    percent = 100;
    return true;
  }
  // "150" gives 100 and "-5" gives 0.
  percent = static_cast<int>(std::clamp<int64_t>(n, 0, 100));
  return true;
}

}  // namespace pkw::forms
