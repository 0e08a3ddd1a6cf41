#pragma once
// Chained hash tables with text keys: the store behind the script variables.
//
// Entries keep their 32-bit hash so that growth relinks without hashing again. Enumeration
// runs bucket 0 upwards, and within a bucket the most recently linked entry first; that order
// is what the exported variable list shows, so growth and relinking keep to it exactly.
// The tables do no locking; the variable store locks around them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "portable/ansi_case.h"

#include "portable/byte_stream.h"

namespace pkw {

// Rotate left by 5, then xor the byte in.
inline uint32_t HashStrKey(std::string_view key) {
  uint32_t h = 0;
  for (char c : key) h = ((h << 5) | (h >> 27)) ^ static_cast<unsigned char>(c);
  return h;
}

// The text hash folds by the code page's letter case, as the key equality beside it does, so two
// spellings that are one key always hash alike. Each byte goes in lower-cased from its upper
// case: ASCII capitals come out or-ed with 0x20.
inline uint32_t HashTextKey(std::string_view key) {
  uint32_t h = 0;
  winlib::ForEachAnsiUpperByte(key, [&h](unsigned char b) { h = ((h << 5) | (h >> 27)) ^ winlib::AnsiLowerChar(b); });
  return h;
}

inline bool SameStrKey(std::string_view key, std::string_view stored) { return key == stored; }

inline bool SameTextKey(std::string_view key, std::string_view stored) { return winlib::AnsiSameText(key, stored); }

class THashEnumerator;

class TCustomHashTable {
 public:
  using TKeyEquality = bool (*)(std::string_view key, std::string_view stored);

  struct THashEntry {
    THashEntry* Next;
    uint32_t Hash;
    std::string Key;
    std::string Value;
  };

  enum class TNotifyAction { Added = 0, Removed = 1, BeforeValueChange = 2, AfterValueChange = 3 };

  // Load factor 0.1 to 7.0, else EArgumentOutOfRangeException. Capacity 0 allocates nothing
  // until the first Put.
  TCustomHashTable(uint32_t capacity, double loadFactor);
  virtual ~TCustomHashTable();
  TCustomHashTable(const TCustomHashTable&) = delete;
  TCustomHashTable& operator=(const TCustomHashTable&) = delete;

  virtual const char* ClassName() const { return "TCustomHashTable"; }

  // Copies source into this table through source's AssignTo; a null source is an EConvertError.
  void Assign(const TCustomHashTable* source);
  // Removes every entry and goes back to the capacity given at creation.
  virtual void Clear();

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  virtual void LoadFromStream(winlib::TStream& stream) {}
  virtual void SaveToStream(winlib::TStream& stream) const {}

  int64_t Count() const { return count_; }
  uint32_t BucketCount() const { return bucketCount_; }
  uint32_t Threshold() const { return threshold_; }
  double LoadFactor() const { return loadFactor_; }
  // A fixed table never grows.
  bool Fixed() const { return fixed_; }
  void SetFixed(bool fixed) { fixed_ = fixed; }
  bool Iterating() const { return iterating_.load(std::memory_order_relaxed) > 0; }

  // EConvertError "Cannot assign a <source or nil> to a <this table's class>".
  [[noreturn]] void AssignError(const TCustomHashTable* source) const;

 protected:
  virtual uint32_t GetNewCapacity(uint32_t current) const;
  virtual void AssignTo(TCustomHashTable& dest) const;
  // Called on every change; nothing happens here.
  virtual void Notify(THashEntry& entry, TNotifyAction action) {}

  void Put(std::string_view key, uint32_t hash, std::string_view value);
  const THashEntry* Find(std::string_view key, uint32_t hash) const {
    if (!buckets_) return nullptr;
    for (const THashEntry* e = buckets_[BucketOf(hash)]; e; e = e->Next) {
      // The store's own equality is called directly so that it inlines.
      if (e->Hash == hash && (keyEquals_ == SameTextKey ? SameTextKey(key, e->Key) : keyEquals_(key, e->Key))) return e;
    }
    return nullptr;
  }
  bool TryGetValue(std::string_view key, uint32_t hash, std::string& value) const {
    const THashEntry* e = Find(key, hash);
    if (!e) return false;
    value = e->Value;
    return true;
  }
  bool ContainsKey(std::string_view key, uint32_t hash) const { return Find(key, hash) != nullptr; }
  // The stored value, or null when the key is absent.
  const std::string* GetValue(std::string_view key, uint32_t hash) const;
  void Grow();

  void CheckNotIterating() const;

  TKeyEquality keyEquals_ = SameStrKey;

 private:
  friend class THashEnumerator;
  void FreeEntries();
  void SetBuckets(uint32_t count);

  int64_t count_ = 0;
  uint32_t initialCapacity_;
  double loadFactor_;
  uint32_t threshold_ = 0;
  std::unique_ptr<THashEntry*[]> buckets_;
  uint32_t bucketCount_ = 0;
  uint32_t bucketMask_ = 0;  // bucketCount_ - 1 when that is a power of two, else 0
  uint32_t BucketOf(uint32_t hash) const { return bucketMask_ ? hash & bucketMask_ : hash % bucketCount_; }
  bool fixed_ = false;
  // Number of live enumerators: nested walks each hold the guard until they end.
  mutable std::atomic<int> iterating_{0};
};

class TCustomStringHashTable : public TCustomHashTable {
 public:
  using THashFunction = uint32_t (*)(std::string_view key);

  TCustomStringHashTable(bool caseSensitive, double loadFactor, uint32_t capacity);
  const char* ClassName() const override { return "TCustomStringHashTable"; }
  bool CaseSensitive() const { return hash_ == HashStrKey; }

 protected:
  uint32_t HashKey(std::string_view key) const { return hash_ == HashTextKey ? HashTextKey(key) : hash_(key); }

  THashFunction hash_;
};

// Walks one table's entries; changes to the table are refused while any enumerator lives.
class THashEnumerator {
 public:
  explicit THashEnumerator(const TCustomHashTable& table);
  THashEnumerator(THashEnumerator&& other) noexcept;
  THashEnumerator(const THashEnumerator&) = delete;
  THashEnumerator& operator=(const THashEnumerator&) = delete;
  THashEnumerator& operator=(THashEnumerator&&) = delete;
  virtual ~THashEnumerator();

  bool MoveNext();

 protected:
  const TCustomHashTable* table_;
  const TCustomHashTable::THashEntry* current_ = nullptr;
  uint32_t nextBucket_ = 0;
};

class TStringHashTable : public TCustomStringHashTable {
 public:
  struct TPair {
    std::string Key;
    std::string Value;
  };

  class TPairEnumerator : public THashEnumerator {
   public:
    using THashEnumerator::THashEnumerator;
    TPair GetCurrent() const { return {current_->Key, current_->Value}; }
    const std::string& CurrentKey() const { return current_->Key; }
    const std::string& CurrentValue() const { return current_->Value; }
  };

  TStringHashTable(bool caseSensitive, double loadFactor, uint32_t capacity)
      : TCustomStringHashTable(caseSensitive, loadFactor, capacity) {}
  const char* ClassName() const override { return "TStringHashTable"; }

  // An empty key is ignored: nothing is stored and nothing is raised.
  void Put(std::string_view key, std::string_view value);
  // Clears value, then copies the stored value out on a hit.
  bool TryGetValue(std::string_view key, std::string& value) const {
    value.clear();
    return TCustomHashTable::TryGetValue(key, HashKey(key), value);
  }
  bool ContainsKey(std::string_view key) const;
  TPairEnumerator GetEnumerator() const { return TPairEnumerator(*this); }

  // Records of key length, key, value length, value; lengths 32-bit little-endian. Loading
  // checks every length against what is left and raises EReadError "Stream read error" for a
  // truncated or lying stream, leaving the table as it was.
  void LoadFromStream(winlib::TStream& stream) override;
  void SaveToStream(winlib::TStream& stream) const override;

 protected:
  void AssignTo(TCustomHashTable& dest) const override;
};

}  // namespace pkw
