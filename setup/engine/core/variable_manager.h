#pragma once
// The store of named text variables and the replacement of $NAME$ references in texts.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/hash_table.h"
#include "portable/string_list.h"
#include "portable/threads.h"

namespace pkw {

// Limits that make every expansion end, whatever the store holds. A reference lying wholly
// inside the value of a variable that it would re-enter (A = "x$A$", or A -> B -> A) is left
// as written, like a reference to an undefined name; one that a value only opens and the text
// after it closes is replaced (X = "a$": "$X$X$" gives "aa$"). Beyond the limits below, the
// rest of the text is left as it stands.
struct ExpansionLimits {
  size_t maxReplacements = 100000;      // references replaced in one call
  size_t maxDepth = 256;                // values nested inside values
  size_t maxInsertedBytes = 16u << 20;  // bytes of values inserted in one call
};

class TVariableManager {
 public:
  // One lock, re-entrant for its owner. Writes always take it; reads only with lockReads.
  TVariableManager(bool caseSensitive, bool lockReads);
  // A copy takes the entries and limits, read under the source's lock, never the lock itself;
  // assigning keeps this store's own letter-case and read-locking rules. Worker threads may
  // write either store meanwhile: the source is read under its lock, this one written under
  // its own, and the two are never held together.
  TVariableManager(const TVariableManager& other);
  TVariableManager& operator=(const TVariableManager& other);

  void Define(std::string_view name, std::string_view value);
  void SetValue(std::string_view name, std::string_view value);
  // '' for an empty or undefined name.
  std::string GetValue(std::string_view name) const;
  // One locked lookup: the value and whether the name is defined.
  bool TryGetValue(std::string_view name, std::string& value) const;
  bool IsDefined(std::string_view name) const;
  void Clear();
  // list := name, value, name, value ... in table order, read under one lock; the list's count.
  int ExportPairs(winlib::TStringList& list) const;

  // $NAME$ replaced by the value; the inserted text is scanned again from where the reference
  // began, so references inside values are replaced too. Undefined names stay as written. The
  // lock is taken per lookup, not for the whole text.
  std::string Expand(std::string_view text) const;
  // The same, with every inserted value wrapped in double quotes (inner quotes not doubled).
  std::string ExpandQuoted(std::string_view text) const;

  void Lock(bool write) const;
  void Unlock(bool write) const;

  const ExpansionLimits& Limits() const { return limits_; }
  void SetLimits(const ExpansionLimits& limits) { limits_ = limits; }
  bool CaseSensitive() const { return table_.CaseSensitive(); }

 private:
  std::string ExpandText(std::string_view text, bool quoted) const;

  mutable winlib::RecursiveLock cs_;
  bool lockReads_;
  TStringHashTable table_;
  ExpansionLimits limits_;
};

// Holds the store's lock for a scope.
class TVariableLock {
 public:
  TVariableLock(const TVariableManager& store, bool write) : store_(store), write_(write) { store_.Lock(write_); }
  ~TVariableLock() { store_.Unlock(write_); }
  TVariableLock(const TVariableLock&) = delete;
  TVariableLock& operator=(const TVariableLock&) = delete;

 private:
  const TVariableManager& store_;
  bool write_;
};

}  // namespace pkw
