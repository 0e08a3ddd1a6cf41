#include "ini_source.h"
#include "printer_list.h"  // SameText

namespace tvdraft {

namespace {

// The profile functions hand out at most 2047 characters (a 2048-byte buffer with its NUL).
constexpr size_t kMaxValue = 2047;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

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
        if (Find(name) == nullptr) {
          sections_.push_back(Section{std::string(name), {}});
          current = &sections_.back();
        }
        continue;
      }
    }
    size_t eq = line.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    std::string_view value = Unquote(Trim(line.substr(eq + 1)));
    current->entries.push_back(Entry{std::string(key), std::string(value.substr(0, kMaxValue))});
  }
}

const IniText::Section* IniText::Find(std::string_view section) const {
  section = Trim(section);
  for (const Section& s : sections_) {
    if (SameText(s.name, section)) return &s;
  }
  return nullptr;
}

std::string IniText::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  if (const Section* s = Find(section)) {
    key = Trim(key);
    for (const Entry& e : s->entries) {
      if (SameText(e.key, key)) return e.value;  // the first of duplicate keys wins
    }
  }
  return std::string(def.substr(0, kMaxValue));
}

std::vector<std::string> IniText::ReadKeys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section)) {
    for (const Entry& e : s->entries) keys.push_back(e.key);
  }
  return keys;
}

}  // namespace tvdraft
