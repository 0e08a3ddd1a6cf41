#pragma once
// Entry names: turning the stored bytes into UTF-8, and deciding whether a name may become a
// path below a target folder. Extraction refuses a name rather than repairing it: an archive
// that tries to leave its folder is not one to unpack half-way.
#include <string>
#include <string_view>
#include <vector>

namespace pkwlib {

// Names without the UTF-8 flag are, by the format's rule, code page 437.
std::string Cp437ToUtf8(std::string_view raw);

// True when every byte sequence is well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(std::string_view text);

enum class NameVerdict {
  Safe,
  Empty,       // nothing, or only separators
  Absolute,    // starts with "/" or "\" (also UNC "\\server\share")
  Colon,       // a drive ("C:x") or an alternate stream ("a:b")
  DotSegment,  // "..", "." or an empty segment ("a//b")
  TrailingDotOrBlank,
  BadCharacter,  // control characters, < > " | ? *, malformed UTF-8
  DeviceName,    // CON, NUL, COM1, LPT1 ... with or without extension
};

struct EntryPath {
  std::vector<std::string> segments;  // UTF-8, each safe as a single Windows file name
  bool folder = false;                // the name ended with a separator
};

// Splits a UTF-8 entry name at "/" and "\" and checks each segment. On Safe, path holds the
// segments; otherwise it is left empty.
NameVerdict CheckEntryName(std::string_view name, EntryPath& path);

const char* NameVerdictText(NameVerdict verdict);

// True for names Windows maps to a device in any folder, ignoring case, an extension and blanks
// before it: CON, PRN, AUX, NUL, COM0-9, LPT0-9 (also with superscript 1-3), CONIN$, CONOUT$,
// CLOCK$.
bool IsDeviceName(std::string_view segment);

}  // namespace pkwlib
