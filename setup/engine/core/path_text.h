#pragma once
// Path texts: folder paths carry a trailing backslash; names are 8-bit texts.
#include <functional>
#include <string>
#include <string_view>

namespace pkw {

// Appends "\" unless the path is empty or already ends with one.
std::string IncludeBackslash(std::string_view path);
// Removes one trailing "\" (only one).
std::string ExcludeBackslash(std::string_view path);

// The file name without folder and without its extension (the last dot and what follows).
std::string ExtractFileTitle(std::string_view path);
inline std::string FileNameWithoutExt(std::string_view path) { return ExtractFileTitle(path); }
// The extension of the file name without its dot; '' when there is none.
std::string ExtractFileExtNoDot(std::string_view path);
// The path with the file name's extension (from its last dot) replaced by ext, or ext
// appended when it has none.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// Whether a full path names a drive or share root ("C:\", "\\server\share", "\\?\C:\"), or
// nothing at all: folders that recursive deletion refuses.
bool IsDriveOrShareRoot(std::string_view fullPath);

// Whether a path names the same place whatever folder is current: a drive letter, a colon and a
// separator ("C:\x", "C:/x"), a share ("\\server\share\x"), or either behind a device prefix
// ("\\?\C:\x", "\\.\C:\x", "\??\C:\x", "\\?\UNC\server\share"). A relative path ("x", ".\x",
// "..\x", " C:\x"), a drive-relative one ("\x", "C:x", "C:"), a server without its share, a
// volume name and the empty path are not: the system would read them from the current folder,
// or they name no drive a check could see.
bool IsAbsolutePath(std::string_view path);

// The part after the last "\" or ":", and the part up to and including it.
std::string_view ExtractFileNamePart(std::string_view path);
std::string_view ExtractFolderPart(std::string_view path);

// The file-name part (after the last "\" or ":") holds none of / * ? " < > |.
bool IsLegalFileName(std::string_view name);

// The text before and after the first separator (case-sensitive); without one, the whole
// text and an empty tail.
struct SplitText {
  std::string head;
  std::string tail;
};
SplitText SplitAt(std::string_view text, std::string_view separator);

// Every double quote removed; then, for UnquotePath, one trailing "\" too.
std::string RemoveQuotes(std::string_view text);
std::string UnquotePath(std::string_view path);

// Quotes and a trailing backslash removed, every existing element in its long form. foundName
// gives an existing path's last element as the file system spells it, '' when there is none.
std::string ExpandLongPathName(std::string_view path, const std::function<std::string(std::string_view)>& foundName);

}  // namespace pkw
