#pragma once
// A masked edit's EditMask: "<mask>;<save literals>;<blank>", the mask made of character
// positions (0 digit, 9 optional digit, # digit or sign, L letter, l optional letter, A letter
// or digit, a optional letter or digit, C any character, c optional any character) and
// literals (any other character, or one after "\"); ">" and "<" switch the letters that follow
// to upper or lower case. The edit shows every position: literals as they are, unfilled
// positions as the blank character; a typed character fills the next position that takes it.
#include <string>
#include <string_view>
#include <vector>

namespace pkw::forms {

class EditMask {
 public:
  explicit EditMask(std::string_view editMask);

  bool Empty() const { return slots_.empty(); }
  size_t Size() const { return slots_.size(); }
  // The text shown for a value: its characters in the positions that take them, literals
  // kept, the rest blank. Without a mask the value itself (so Value).
  std::string Format(std::string_view value) const;
  // The character typed with the caret at caret (a position of the shown text): the shown
  // text after it and the caret after it (the next position to fill). False when the
  // character is refused (no position left, or not of the kind the position takes).
  bool Type(std::string& shown, size_t& caret, char typed) const;
  // The next position to fill at or after at (Size() when none).
  size_t NextInput(size_t at) const;
  // The edit's value: blanks as spaces; '' when no position is filled.
  std::string Value(std::string_view shown) const;

 private:
  struct Slot {
    char kind;  // '0', '9', '#', 'L', 'l', 'A', 'a', 'C', 'c'; 0 for a literal
    char literal;
    int letterCase;  // 1 upper, -1 lower, 0 as typed
  };
  bool Takes(const Slot& slot, char c) const;
  std::vector<Slot> slots_;
  char blank_ = '_';
};

}  // namespace pkw::forms
