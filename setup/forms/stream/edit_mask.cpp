/*
 * Parses a mask into one slot per shown position, then uses the slots to show a value (Format),
 * take one typed character (Type) and recover the value (Value). All three expect shown text with
 * one character per slot: literals copied, input slots holding a character or the blank.
 */
#include "forms/stream/edit_mask.h"

#include <cctype>

namespace pkw::forms {

namespace {

constexpr std::string_view kInputKinds = "09#LlAaCc";

}  // namespace

EditMask::EditMask(std::string_view editMask) {
  // The mask ends at the first ';' that is not escaped; its fields follow.
  size_t end = 0;
  int letterCase = 0;
  for (; end < editMask.size() && editMask[end] != ';'; ++end) {
    const char c = editMask[end];
    if (c == '\\' && end + 1 < editMask.size()) {
      // The escaped character is a literal even when it names an input kind; a trailing "\" with
      // nothing after it is itself a literal.
      slots_.push_back({0, editMask[++end], 0});
    } else if (c == '>' || c == '<') {
      letterCase = c == '>' ? 1 : -1;
      if (c == '<' && end + 1 < editMask.size() && editMask[end + 1] == '>') {
        letterCase = 0;  // "<>" switches case conversion off
        ++end;
      }
    } else if (c == '!') {
      // Leading blanks are trimmed in the value; nothing to show.
    } else if (kInputKinds.find(c) != std::string_view::npos) {
      slots_.push_back({c, 0, letterCase});
    } else {
      slots_.push_back({0, c, 0});
    }
  }
  // "<mask>;<save>;<blank>": the blank character is the third field.
  const size_t second = editMask.find(';', end + 1);
  // Example: "(000);1;*" ends the mask at index 5, the next ';' is at 7, so the blank is '*';
  // without a third field it stays '_'.
  if (end < editMask.size() && second != std::string_view::npos && second + 1 < editMask.size())
    blank_ = editMask[second + 1];
}

bool EditMask::Takes(const Slot& slot, char c) const {
  const auto u = static_cast<unsigned char>(c);
  switch (slot.kind) {
    case '0':
    case '9':
      return std::isdigit(u) != 0;
    case '#':
      return std::isdigit(u) || c == '+' || c == '-';
    case 'L':
    case 'l':
      return std::isalpha(u) != 0;
    case 'A':
    case 'a':
      return std::isalnum(u) != 0;
    default:
      // 'C' and 'c' take any character from space upward; a literal slot (kind 0) takes none.
      return slot.kind != 0 && u >= 0x20;
  }
}

std::string EditMask::Format(std::string_view value) const {
  if (slots_.empty()) return std::string(value);
  std::string shown;
  size_t v = 0;
  for (const Slot& slot : slots_) {
    if (slot.kind == 0) {
      shown += slot.literal;
      // Example: with "(000)", both "12" and "(12)" show as "(12_)"; here the value's own "(" is
      // stepped over.
      if (v < value.size() && value[v] == slot.literal) ++v;  // a value that carries its literals
      continue;
    }
    while (v < value.size() && !Takes(slot, value[v]) && value[v] != ' ') ++v;
    shown += v < value.size() && value[v] != ' ' ? value[v] : blank_;
    if (v < value.size()) ++v;
  }
  return shown;
}

size_t EditMask::NextInput(size_t at) const {
  while (at < slots_.size() && slots_[at].kind == 0) ++at;
  return at;
}

bool EditMask::Type(std::string& shown, size_t& caret, char typed) const {
  if (shown.size() != slots_.size()) shown = Format(shown);
  const size_t at = NextInput(caret);
  // From a caret on a literal the character goes to the next input slot; when it is refused the
  // caret stays unchanged.
  if (at >= slots_.size() || !Takes(slots_[at], typed)) return false;
  const Slot& slot = slots_[at];
  const auto u = static_cast<unsigned char>(typed);
  shown[at] = static_cast<char>(slot.letterCase > 0 ? std::toupper(u) : slot.letterCase < 0 ? std::tolower(u) : typed);
  caret = NextInput(at + 1);
  return true;
}

std::string EditMask::Value(std::string_view shown) const {
  if (slots_.empty()) return std::string(shown);
  bool filled = false;
  std::string value(shown);
  for (size_t k = 0; k < value.size(); ++k) {
    const bool input = k < slots_.size() && slots_[k].kind != 0;
    if (input && value[k] == blank_)
      value[k] = ' ';
    else if (input)
      filled = true;
  }
  // Text with every input position blank yields an empty value.
  return filled ? value : std::string();
}

}  // namespace pkw::forms
