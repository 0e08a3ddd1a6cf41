#pragma once
// Lists of 8-bit texts, as most data travels between the parts of both programs. Their name
// comparisons follow the letter case of the system's code page (portable/ansi_case.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portable/ansi_case.h"
#include "portable/runtime_error.h"

namespace winlib {

// ---- ASCII case -------------------------------------------------------------------------
// Names and keys that are ASCII by nature (identifiers, variable names, drive letters, SIDs)
// fold the ASCII letters only: bytes above 127 stay as they are and must match exactly.
std::string AsciiUpperCase(std::string_view s);
// Equal ignoring the case of the ASCII letters only. Inline: the designer-file reader compares
// every property name with it.
inline bool AsciiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// ---- Blanks ------------------------------------------------------------------------------
// The text without the blanks and control bytes (every byte up to ' ') at both ends, or at its
// end only.
std::string_view Trim(std::string_view s);
std::string_view TrimRight(std::string_view s);

// ---- Comma text -------------------------------------------------------------------------
// Items separated by commas; an item holding a byte up to the blank (NUL and control bytes
// too), a comma or a double quote is written in double quotes with inner quotes doubled; a
// list of one empty item is written as "". Reading also splits at unquoted blanks and control
// bytes.

std::string ToCommaText(const std::vector<std::string>& items);
// The same quoting around another delimiter (which then counts where the comma does); a list of
// one empty item is written empty.
std::string ToDelimitedText(const std::vector<std::string>& items, char delimiter);

struct CommaTextItems {
  std::vector<std::string> items;
  // False when a quoted item is not closed (it then takes the rest of the text) or a closing
  // quote is followed by something other than a blank, a comma or the end. Export never
  // writes either.
  bool wellFormed = true;
};
CommaTextItems ParseCommaText(std::string_view text);

// ---- String lists -----------------------------------------------------------------------

// Raised for an index outside the list, with the class library's message.
class EStringListError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

// Unsorted list that keeps duplicates. IndexOf finds the first equal line, ignoring letter
// case (AnsiSameText) unless CaseSensitive is set.
class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string_view> lines);
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;
  TStringList(TStringList&&) = default;
  TStringList& operator=(TStringList&&) = default;
  virtual ~TStringList() = default;

  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Get(int index) const;
  const std::string& operator[](int index) const { return Get(index); }
  void Put(int index, std::string_view s);
  int Add(std::string_view s);
  void Insert(int index, std::string_view s);
  void Delete(int index);
  void Clear();
  virtual int IndexOf(std::string_view s) const;

  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);

  // Batches changes; the hashed list rebuilds its index once at the end.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }

  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  const std::vector<std::string>& Lines() const { return lines_; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

 protected:
  bool SameLine(std::string_view a, std::string_view b) const;
  // Change hooks for the hashed index: one line appended, or anything else changed.
  virtual void Appended(int index) {}
  virtual void Changed() {}

  std::vector<std::string> lines_;

 private:
  void CheckIndex(int index, int limit) const;

  bool caseSensitive_ = false;
  int updateCount_ = 0;
};

// A string list whose IndexOf answers through a hash index over the lines, so lookups in long
// lists (statement ids, parameter blocks) do not walk them. Answers as TStringList does: the
// first equal line. The index is kept current on every change, so concurrent readers of an
// unchanging list never write to it.
class THashedStringList : public TStringList {
 public:
  THashedStringList() = default;
  THashedStringList(std::initializer_list<std::string_view> lines);

  int IndexOf(std::string_view s) const override;

 protected:
  void Appended(int index) override;
  void Changed() override;

 private:
  uint32_t HashLine(std::string_view s) const;
  void Rebuild();
  void IndexLine(int index);  // keeps an earlier equal line where there is one

  // Open addressing: a slot holds line index + 1, 0 when free; the size is a power of two.
  // While an update is open the index is stale and IndexOf walks the lines instead.
  std::vector<int32_t> slots_;
  size_t used_ = 0;
  bool stale_ = false;
};

}  // namespace winlib
