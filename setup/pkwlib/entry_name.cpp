/*
 * Converts stored entry names to UTF-8 and decides whether a name can become a path below a target
 * folder. CheckEntryName first refuses problems of the whole name: empty, a leading separator, any
 * colon, malformed UTF-8. It then strips one trailing separator as the folder mark, splits the
 * rest at both slash kinds, and passes each segment to CheckSegment. CheckSegment refuses dot and
 * empty segments, forbidden bytes, a trailing dot or blank, and device names. The first failing
 * check decides the verdict.
 */
#include "entry_name.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pkwlib {

namespace {

// Code points for bytes 0x80 to 0xFF, indexed by the byte minus 0x80; every value is below
// 0x10000, so AppendUtf8's three-byte form is enough.
constexpr std::array<uint16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Encodes one code point below 0x10000 in one to three bytes; for example 0xE9 is below 0x800 and
// becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Bytes at or above 0x80 pass here, so multi-byte UTF-8 is left to IsValidUtf8.
bool IsBadByte(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*';
}

NameVerdict CheckSegment(std::string_view seg) {
  if (seg.empty() || seg == "." || seg == "..") return NameVerdict::DotSegment;
  if (std::any_of(seg.begin(), seg.end(), [](char c) { return IsBadByte(static_cast<unsigned char>(c)); }))
    return NameVerdict::BadCharacter;
  // Windows drops trailing dots and blanks, so "a." would be "a" and "... " would be "..".
  if (seg.back() == '.' || seg.back() == ' ') return NameVerdict::TrailingDotOrBlank;
  // Runs last, after the byte and trailing checks, so a segment reaching it has no dot or blank at
  // its end.
  if (IsDeviceName(seg)) return NameVerdict::DeviceName;
  return NameVerdict::Safe;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw) {
    auto b = static_cast<unsigned char>(c);
    AppendUtf8(out, b < 0x80 ? b : kCp437High[b - 0x80]);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start two-, three- and four-byte sequences; a
    // stray continuation byte or a byte of 0xF8 and above falls to the false branch.
    if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    // The smallest code point each length may carry, indexed by length; C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool IsDeviceName(std::string_view segment) {
  // Only the part before the first dot counts, with trailing blanks dropped, so "nul .txt" and
  // "Con.a.b" both match.
  std::string_view base = segment.substr(0, segment.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
    if (SameAsciiNoCase(base, name)) return true;
  for (std::string_view port : {"COM", "LPT"}) {
    // Needs at least four bytes: the three-letter prefix plus one digit, or plus a two-byte
    // superscript, five in all.
    if (base.size() < 4 || !SameAsciiNoCase(base.substr(0, 3), port)) continue;
    std::string_view rest = base.substr(3);
    if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') return true;
    // Superscript one, two, three (U+00B9, U+00B2, U+00B3).
    if (rest == "\xC2\xB9" || rest == "\xC2\xB2" || rest == "\xC2\xB3") return true;
  }
  return false;
}

NameVerdict CheckEntryName(std::string_view name, EntryPath& path) {
  // Cleared first, so every refusal leaves path empty.
  path = {};
  if (name.empty()) return NameVerdict::Empty;
  if (name.front() == '/' || name.front() == '\\') return NameVerdict::Absolute;
  // A colon anywhere refuses the whole name, whichever segment holds it.
  if (name.find(':') != std::string_view::npos) return NameVerdict::Colon;
  if (!IsValidUtf8(name)) return NameVerdict::BadCharacter;

  EntryPath result;
  // Only one trailing separator is removed; "a//" leaves "a/", whose empty last segment is refused
  // as DotSegment.
  result.folder = name.back() == '/' || name.back() == '\\';
  if (result.folder) name.remove_suffix(1);
  if (name.empty()) return NameVerdict::Empty;
  size_t start = 0;
  while (true) {
    size_t end = name.find_first_of("/\\", start);
    std::string_view seg = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    NameVerdict verdict = CheckSegment(seg);
    if (verdict != NameVerdict::Safe) return verdict;
    result.segments.emplace_back(seg);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Written only after every segment has passed, so a refusal leaves no partial path.
  path = std::move(result);
  return NameVerdict::Safe;
}

const char* NameVerdictText(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::Safe:
      return "safe";
    case NameVerdict::Empty:
      return "empty name";
    case NameVerdict::Absolute:
      return "absolute path";
    case NameVerdict::Colon:
      return "drive or stream name";
    case NameVerdict::DotSegment:
      return "\".\", \"..\" or empty folder name";
    case NameVerdict::TrailingDotOrBlank:
      return "name ends with a dot or blank";
    case NameVerdict::BadCharacter:
      return "character a file name cannot hold";
    case NameVerdict::DeviceName:
      return "device name";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

}  // namespace pkwlib
