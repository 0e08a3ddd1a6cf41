/*
 * Trims blanks, writes and reads comma text with double-quote escaping, and keeps the string
 * lists. TStringList holds its lines in a vector, throws EStringListError for a bad index, and
 * calls the Appended hook after Add or the Changed hook after every other change. BeginUpdate and
 * EndUpdate only count; the count matters to THashedStringList, which marks its index stale while
 * an update is open and rebuilds it once when the count returns to zero. The hashed list keeps an
 * open-addressed table of line index plus one per slot, and walks the lines instead whenever the
 * table is stale or unbuilt.
 */
#include "portable/string_list.h"

#include <array>

namespace winlib {

namespace {

// Every byte up to and including the space counts; the unsigned cast keeps bytes above 127 from
// reading as negative and so as blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// ---- Blanks ------------------------------------------------------------------------------

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  return TrimRight(s);
}

// ---- Comma text -------------------------------------------------------------------------

namespace {

// An empty item needs no quotes, so in a longer list it is written as nothing between delimiters,
// and the parser reads that back as an empty item.
bool NeedsQuotes(std::string_view item, char delimiter) {
  for (char c : item) {
    if (IsBlankOrControl(c) || c == '"' || c == delimiter) return true;
  }
  return false;
}

}  // namespace

std::string ToCommaText(const std::vector<std::string>& items) {
  // Unquoted, a lone empty item would become empty text, which ParseCommaText reads as no items at
  // all; quoting keeps the round trip.
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  return ToDelimitedText(items, ',');
}

std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += delimiter;
    const std::string& item = items[i];
    if (!NeedsQuotes(item, delimiter)) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      // Inner quotes are doubled, so a"b is written as "a""b".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

CommaTextItems ParseCommaText(std::string_view t) {
  CommaTextItems r;
  const size_t n = t.size();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && IsBlankOrControl(t[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string item;
    if (t[i] == '"') {
      ++i;
      for (;;) {
        size_t q = t.find('"', i);
        if (q == std::string_view::npos) {
          item.append(t.substr(i));
          i = n;
          r.wellFormed = false;
          break;
        }
        item.append(t.substr(i, q - i));
        // A doubled quote stands for one quote and the scan goes on past the pair; a single quote
        // closes the item.
        if (q + 1 < n && t[q + 1] == '"') {
          item += '"';
          i = q + 2;
          continue;
        }
        i = q + 1;
        break;
      }
      // Text stuck to a closing quote, as in "a"b, only clears wellFormed; the next pass of the
      // loop reads it as a separate item.
      if (i < n && !IsBlankOrControl(t[i]) && t[i] != ',') r.wellFormed = false;
    } else {
      size_t start = i;
      while (i < n && !IsBlankOrControl(t[i]) && t[i] != ',') ++i;
      item.assign(t.substr(start, i - start));
    }
    r.items.push_back(std::move(item));
    skipBlanks();
    // Two commas in a row, as in a,,b, give an empty item: the next pass starts on the comma, so
    // the unquoted scan stops at once.
    if (i < n && t[i] == ',') {
      // A comma that ends the text stands for one more, empty item.
      if (i + 1 == n) r.items.emplace_back();
      ++i;
      skipBlanks();
    }
  }
  return r;
}

// ---- TStringList ------------------------------------------------------------------------

TStringList::TStringList(std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) lines_.emplace_back(l);
}

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return lines_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, std::string_view s) {
  CheckIndex(index, Count());
  lines_[static_cast<size_t>(index)] = s;
  Changed();
}

int TStringList::Add(std::string_view s) {
  lines_.emplace_back(s);
  int index = Count() - 1;
  Appended(index);
  return index;
}

void TStringList::Insert(int index, std::string_view s) {
  // Count() itself is a valid place, appending at the end, yet this reports Changed rather than
  // Appended.
  CheckIndex(index, Count() + 1);
  lines_.emplace(lines_.begin() + index, s);
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  lines_.erase(lines_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  lines_.clear();
  Changed();
}

bool TStringList::SameLine(std::string_view a, std::string_view b) const {
  // The case-insensitive test follows the code page; HashLine folds the same way, so lines equal
  // here hash alike.
  return caseSensitive_ ? a == b : AnsiSameText(a, b);
}

int TStringList::IndexOf(std::string_view s) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (SameLine(lines_[i], s)) return static_cast<int>(i);
  }
  return -1;
}

void TStringList::SetCaseSensitive(bool value) {
  if (caseSensitive_ == value) return;
  caseSensitive_ = value;
  Changed();
}

void TStringList::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate does nothing; only the call that brings the count
  // to zero fires Changed.
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

std::string TStringList::CommaText() const { return ToCommaText(lines_); }

void TStringList::SetCommaText(std::string_view text) {
  BeginUpdate();
  // Replacing lines_ wholesale calls no per-line hook; the closing EndUpdate fires Changed once
  // when no outer update is open.
  lines_ = ParseCommaText(text).items;
  EndUpdate();
}

// ---- THashedStringList ------------------------------------------------------------------

THashedStringList::THashedStringList(std::initializer_list<std::string_view> lines) : TStringList(lines) { Rebuild(); }

uint32_t THashedStringList::HashLine(std::string_view s) const {
  // FNV-1a over the folded bytes, so lines that IndexOf calls equal share a slot chain.
  uint32_t h = 2166136261u;
  if (!CaseSensitive()) {
    ForEachAnsiUpperByte(s, [&h](unsigned char c) { h = (h ^ c) * 16777619u; });
    return h;
  }
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

void THashedStringList::IndexLine(int index) {
  const std::string& line = lines_[static_cast<size_t>(index)];
  // The mask wraps correctly because Rebuild makes the size a power of two.
  const size_t mask = slots_.size() - 1;
  // Linear probing. An equal line already held ends the search, so duplicates index only their
  // earliest line, which is the first match TStringList::IndexOf would return.
  for (size_t s = HashLine(line) & mask;; s = (s + 1) & mask) {
    int32_t held = slots_[s];
    if (held == 0) {
      slots_[s] = index + 1;
      ++used_;
      return;
    }
    if (SameLine(lines_[static_cast<size_t>(held - 1)], line)) return;
  }
}

void THashedStringList::Rebuild() {
  size_t size = 16;
  while (size < lines_.size() * 2) size *= 2;
  slots_.assign(size, 0);
  used_ = 0;
  for (int i = 0; i < Count(); ++i) IndexLine(i);
  stale_ = false;
}

void THashedStringList::Appended(int index) {
  if (Updating()) {
    stale_ = true;
    return;
  }
  // The index is kept at most half full: with 8 of 16 slots used, a ninth line makes (8 + 1) * 2 =
  // 18 > 16, and the table is rebuilt at 32 slots.
  if (stale_ || (used_ + 1) * 2 > slots_.size()) {
    Rebuild();
  } else {
    IndexLine(index);
  }
}

void THashedStringList::Changed() {
  // While an update is open, only the flag is set; the rebuild waits for the Changed call from the
  // last EndUpdate.
  if (Updating()) {
    stale_ = true;
    return;
  }
  Rebuild();
}

int THashedStringList::IndexOf(std::string_view s) const {
  // A default-built list has no slots until its first change, so this falls back to walking the
  // lines.
  if (stale_ || slots_.empty()) return TStringList::IndexOf(s);
  const size_t mask = slots_.size() - 1;
  for (size_t i = HashLine(s) & mask;; i = (i + 1) & mask) {
    int32_t held = slots_[i];
    // A free slot ends the probe: no equal line is indexed.
    if (held == 0) return -1;
    if (SameLine(lines_[static_cast<size_t>(held - 1)], s)) return held - 1;
  }
}

std::string AsciiUpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

}  // namespace winlib
