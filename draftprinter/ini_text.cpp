#include "ini_source.h"
#include "text_compare.h"

namespace tvdraft {

namespace {

// The profile functions hand out at most 2047 characters (a 2048-byte buffer with its NUL).
constexpr size_t kMaxValue = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v.remove_prefix(1);
    v.remove_suffix(1);
  }
  return v;
}

}  // namespace

IniText::IniText(std::string_view text) {
  Section* current = nullptr;  // lines before the first section header belong to none
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);

    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        std::string_view name = Trim(line.substr(1, close - 1));
        // Lookups stop at the first section of a name, so the keys under a repeated header
        // can never be read: drop them.
        current = nullptr;
        if (index_.emplace(FoldCase(name), sections_.size()).second) {
          sections_.push_back(Section{std::string(name), {}, {}});
          current = &sections_.back();
        }
        continue;
      }
    }
    size_t eq = line.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Unquote(Trim(line.substr(eq + 1)));
    // A nameless key is kept only as the end of the key list (see ReadKeys); no lookup finds it.
    if (!key.empty()) current->keys.emplace(FoldCase(key), current->entries.size());  // the first of duplicates wins
    current->entries.push_back(Entry{std::string(key), std::string(value.substr(0, kMaxValue))});
  }
}

const IniText::Section* IniText::Find(std::string_view section) const {
  auto it = index_.find(FoldCase(Trim(section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

std::string IniText::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  if (const Section* s = Find(section)) {
    auto it = s->keys.find(FoldCase(Trim(key)));
    if (it != s->keys.end()) return s->entries[it->second].value;
  }
  return std::string(def.substr(0, kMaxValue));
}

std::vector<std::string> IniText::ReadKeys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section)) {
    // The profile functions hand the names out as a NUL-separated list, in which a nameless
    // key reads as its end.
    for (const Entry& e : s->entries) {
      if (e.key.empty()) break;
      keys.push_back(e.key);
    }
  }
  return keys;
}

}  // namespace tvdraft
