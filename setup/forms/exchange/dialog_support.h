#pragma once
// What the wizard pages share besides their controls: the cache of control texts (the first
// text offered per form and control, translated when a language is active), the path rules
// (doubled backslashes, the target folder's existing part and missing tail, links to local
// files), the support files a control looks for, and the progress arithmetic.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pkw::forms {

// Triples (form key, control name, text), keys upper-cased; the first text offered stays.
class DialogTextCache {
 public:
  // '' when absent.
  std::string Lookup(std::string_view formKey, std::string_view control) const;
  // Nothing when a non-empty text is cached; else the translation (when translated gives a
  // non-empty one) or text is appended.
  void Add(std::string_view formKey, std::string_view control, std::string_view text,
           const std::function<std::string(std::string_view, std::string_view)>& translated);
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

// Every "\\" made "\" left to right; a path that began with "\\" keeps its leading pair.
std::string CollapseDoubleBackslashes(std::string_view path);

// The deepest existing folder of path: parents tried (trailing backslash kept) while the
// folder does not exist, until one exists or the parent equals the folder (a root, or '').
std::string ExistingFolderPart(std::string_view path, const std::function<bool(std::string_view)>& folderExists);
// The part of target below its deepest existing folder ('' when it all exists or nothing does).
std::string MissingTail(std::string_view target, const std::function<bool(std::string_view)>& folderExists);
// What the target-folder edits show after the user chose folder: the shown target when it
// begins with folder (letter case ignored), else folder with a trailing backslash and the
// missing tail; '' for an empty folder. shownTarget '' means TARGETDIR was undefined.
std::string TargetAfterChoice(std::string_view shownTarget, std::string_view missingTail, std::string_view folder);

// Percent escapes decoded; then, for a text with "/", "file:///" or "file://" dropped once,
// "|" -> ":" and "/" -> "\".
std::string UrlToLocalPath(std::string_view url);
// A hot-spot link: local (no ":" from the third character on, or "FILE:") or web ("MAILTO:" /
// "HTTP:"), with the local link cut at the first blank (else the first "?") into file and
// parameters.
struct HotSpot {
  enum Kind { Local, Web, Other } kind = Other;
  std::string file;
  std::string parameters;
};
HotSpot ClassifyHotSpot(std::string_view url);

// Support files a control looks for, in order: readme/licence texts, rich texts, the HTML page,
// the Flash movie.
enum class SupportFile { ReadmeText, LicenceText, ReadmeRich, LicenceRich, HtmlPage, Movie };
std::vector<std::string> SupportFileCandidates(SupportFile kind, std::string_view language);
// The text shown when none of them exists.
std::string MissingSupportFileText(SupportFile kind, std::string_view language);

// The main progress bar's range: values that do not fit a signed 32-bit integer are divided by
// 1024 (maximum, minimum and position alike).
struct BarRange {
  int64_t max, min, position;
};
BarRange ScaleProgress(int64_t position, int64_t max, int64_t min);
// "PROGRESS" for a bar with Tag 1: '' leaves it; no integer gives 100; else clamped to 0..100.
bool ProgressPercent(std::string_view value, bool emptyCounts, int& percent);

}  // namespace pkw::forms
