/*
 * Tests pin the string hash table's behaviour: its two key hashes, growth by doubling at a
 * threshold derived from bucket count and load factor, and case folding through the active code
 * page's case table. They also fix enumeration order, the refusal of changes while an enumerator
 * lives, Clear, fixed tables, Assign, the Notify hook and a length-prefixed stream format. The
 * helpers at the top read a table through its own enumerator into plain vectors, so a test can
 * compare contents and order with one equality. Each test builds its own tables, so tests share no
 * state.
 */
#include "core/hash_table.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "code_page_cases.h"
#include "core/errors.h"

using namespace pkw;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Collects every pair through the table's enumerator, so the vector keeps enumeration order. The
// enumerator dies when the loop ends, so the table accepts changes again once Walk returns.
Pairs Walk(const TStringHashTable& t) {
  Pairs out;
  for (auto it = t.GetEnumerator(); it.MoveNext();) {
    auto p = it.GetCurrent();
    out.emplace_back(p.Key, p.Value);
  }
  return out;
}

// Keys alone, in enumeration order, for tests that pin order but not values.
std::vector<std::string> Keys(const TStringHashTable& t) {
  std::vector<std::string> out;
  for (const auto& p : Walk(t)) out.push_back(p.first);
  return out;
}

// Returns the message of an exception of type E raised by f. Any other exception type propagates
// and fails the test. A call that raises nothing yields a marker text that no expected message
// equals.
template <class E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// Values computed independently of this code.
TEST(HashTable, HashValuesArePinned) {
  struct Case {
    const char* key;
    uint32_t str, text;
  };
  // The empty key hashes to 0 under both functions. 'A' gives 0x41 by HashStrKey but 0x61, the
  // code of 'a', by HashTextKey, which folds case before hashing.
  for (Case c : {Case{"", 0, 0},
                 {"A", 0x41, 0x61},
                 {"AB", 0x862, 0xC42},
                 {"TARGETDIR", 0x0A7B4F6E, 0x486BEA46},
                 {"QARN_thProgress", 0x5E3A6448, 0x4E3A6D0A}}) {
    EXPECT_EQ(HashStrKey(c.key), c.str) << c.key;
    EXPECT_EQ(HashTextKey(c.key), c.text) << c.key;
  }
  // Letters of the code page fold as the key equality folds them; bytes without case do not.
  EXPECT_EQ(HashTextKey("\xC9"), HashTextKey("\xE9"));
  EXPECT_NE(HashTextKey("\xDF"), HashTextKey("\xFF"));
}

TEST(HashTable, LoadFactorBoundsAreInclusive) {
  // Both ends of the accepted load-factor range construct. Anything just outside, or negative,
  // makes the constructor raise EArgumentOutOfRangeException.
  EXPECT_NO_THROW(TStringHashTable(false, 0.1, 0));
  EXPECT_NO_THROW(TStringHashTable(false, 7.0, 0));
  for (double bad : {0.09, 7.01, -1.0}) {
    EXPECT_EQ(MessageOf<EArgumentOutOfRangeException>([bad] { TStringHashTable t(false, bad, 0); }),
              "Argument out of range");
  }
}

TEST(HashTable, GrowsByDoublingAtTheThreshold) {
  TStringHashTable t(false, 2.0, 0);
  EXPECT_EQ(t.BucketCount(), 0u);
  // The first Put allocates 32 buckets, and the threshold becomes 32 × 2.0 = 64.
  t.Put("k0", "v");
  EXPECT_EQ(t.BucketCount(), 32u);
  EXPECT_EQ(t.Threshold(), 64u);
  // Sixty-three more puts bring the count to exactly 64 without growing. Growth happens on the
  // next Put, once the count has reached the threshold.
  for (int i = 1; i < 64; ++i) t.Put("k" + std::to_string(i), "v");
  EXPECT_EQ(t.Count(), 64);
  EXPECT_EQ(t.BucketCount(), 32u);
  t.Put("k5", "replaced");  // the 65th put, even one that only replaces, grows first
  EXPECT_EQ(t.BucketCount(), 64u);
  EXPECT_EQ(t.Threshold(), 128u);
  EXPECT_EQ(t.Count(), 64);
  std::string v;
  // Upper-case lookups find every entry after the rehash, since this table folds case.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(t.TryGetValue("K" + std::to_string(i), v)) << i;
  EXPECT_TRUE(t.TryGetValue("k5", v));
  EXPECT_EQ(v, "replaced");
}

TEST(HashTable, ThresholdRoundsHalfToEven) {
  struct Case {
    uint32_t capacity;
    double load;
    uint32_t threshold;
  };
  // The threshold is capacity × load rounded half to even. So 5 × 0.5 = 2.5 gives 2, 7 × 0.5 = 3.5
  // gives 4, 3 × 2.5 = 7.5 gives 8, 32 × 0.1 = 3.2 gives 3, and 1 × 0.5 gives 0.
  for (Case c : {Case{5, 0.5, 2}, {7, 0.5, 4}, {32, 0.1, 3}, {3, 2.5, 8}, {1, 0.5, 0}}) {
    TStringHashTable t(true, c.load, c.capacity);
    EXPECT_EQ(t.Threshold(), c.threshold) << c.capacity << " x " << c.load;
  }
}

TEST(HashTable, KeysAndCase) {
  // The first constructor argument selects case-sensitive keys: false merges Path and PATH, true
  // keeps both.
  TStringHashTable insensitive(false, 2.0, 0), sensitive(true, 2.0, 0);
  for (TStringHashTable* t : {&insensitive, &sensitive}) {
    t->Put("Path", "1");
    t->Put("PATH", "2");
  }
  EXPECT_EQ(Walk(insensitive), (Pairs{{"Path", "2"}}));  // first spelling kept, count unchanged
  EXPECT_EQ(sensitive.Count(), 2);

  // The code page's letters fold too, in the hash as in the equality: one key.
  insensitive.Put("\xC9T\xC9", "upper");
  insensitive.Put("\xE9t\xE9", "lower");
  std::string v;
  EXPECT_TRUE(insensitive.TryGetValue("\xC9t\xC9", v));
  EXPECT_EQ(v, "lower");
  // The later Put replaced the value without adding a key, so the count is Path plus this one key.
  EXPECT_EQ(insensitive.Count(), 2);

  // Keys may hold NUL bytes.
  insensitive.Put(std::string("a\0b", 3), "nul");
  // Keys compare over their full length rather than up to the first NUL. The three-byte key
  // matches across case, but "a" alone does not.
  EXPECT_TRUE(insensitive.ContainsKey(std::string("A\0B", 3)));
  EXPECT_FALSE(insensitive.ContainsKey("a"));
}

// Under another code page's table, spellings that differ only in its letters' case are one key,
// and a double-byte character's second byte is no letter.
TEST(HashTable, KeysFoldByTheCodePage) {
  struct Case {
    const char* what;
    winlib::AnsiCaseTable (*table)();
    std::string key, other;
    bool same;
  };
  const Case cases[] = {
      {"1251: ya and YA", testing_support::Cp1251Table, "\xFF\xE2\xEB", "\xDF\xC2\xCB", true},
      {"1251: ya is no dzhe", testing_support::Cp1251Table, "\xFF", "\x9F", false},
      {"1250: z acute", testing_support::Cp1250Table, "\x9F" "ab", "\x8F" "AB", true},
      {"932: letters around a character", testing_support::Cp932Table, "k\x83\x61", "K\x83\x61", true},
      {"932: trail bytes in other case", testing_support::Cp932Table, "\x83\x61", "\x83\x41", false},
  };
  for (const Case& c : cases) {
    // The case table applies for this pass only, and the hash table is built inside it, so every
    // Put folds under that code page.
    testing_support::ScopedCaseTable table(c.table());
    TStringHashTable t(false, 2.0, 0);
    // A hundred filler keys pass the threshold of 64, so the pair is inserted and looked up in a
    // table that has already rehashed to 64 buckets.
    for (int i = 0; i < 100; ++i) t.Put("V" + std::to_string(i), "x");
    t.Put(c.key, "first");
    t.Put(c.other, "second");
    // One key gives 100 fillers + 1 = 101 entries; two distinct keys give 102.
    EXPECT_EQ(t.Count(), c.same ? 101 : 102) << c.what;
    std::string v;
    EXPECT_TRUE(t.TryGetValue(c.key, v)) << c.what;
    EXPECT_EQ(v, c.same ? "second" : "first") << c.what;
    // Keys the equality treats as one must hash alike, or they could land in different buckets and
    // never be compared.
    if (c.same) EXPECT_EQ(HashTextKey(c.key), HashTextKey(c.other)) << c.what;
  }
}

TEST(HashTable, EmptyKeyIsIgnored) {
  // An empty key is dropped before any bucket array exists. A failed TryGetValue empties the out
  // value instead of leaving it as it was.
  TStringHashTable t(false, 2.0, 0);
  t.Put("", "x");
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.BucketCount(), 0u);
  EXPECT_FALSE(t.ContainsKey(""));
  std::string v = "stale";
  EXPECT_FALSE(t.TryGetValue("missing", v));
  EXPECT_EQ(v, "");
}

// Bucket 0 upwards, newest first within a bucket; growth relinks each old chain from its head,
// which reverses colliding entries that move together.
TEST(HashTable, EnumerationOrderIsPinned) {
  TStringHashTable t(true, 0.1, 0);  // 32 buckets, threshold 3
  t.Put("A", "");                    // 0x41: bucket 1 of 32, 1 of 64
  t.Put("a", "");                    // 0x61: bucket 1 of 32, 33 of 64
  t.Put("!", "");                    // 0x21: bucket 1 of 32, 33 of 64
  // All three keys fall in bucket 1, and the newest is first in the chain.
  EXPECT_EQ(Keys(t), (std::vector<std::string>{"!", "a", "A"}));
  t.Put("B", "");  // count 3 reaches the threshold: grows to 64 first
  EXPECT_EQ(t.BucketCount(), 64u);
  // The rehash walks the old chain ! → a → A from its head. ! then a go to the head of bucket 33,
  // giving a, !, and A goes to bucket 1. B (0x42) lands in bucket 2, so the walk reads A, B, a, !.
  EXPECT_EQ(Keys(t), (std::vector<std::string>{"A", "B", "a", "!"}));
}

// Every live enumerator, nested or moved, keeps the table locked. Put, even one that only
// replaces, and Clear raise ENotSupportedException until the last enumerator is destroyed.
TEST(HashTable, ChangesAreRefusedWhileAnyEnumeratorLives) {
  TStringHashTable t(false, 2.0, 0);
  t.Put("a", "1");
  const std::string refused = "Can not modify a collection while iterating";
  {
    auto outer = t.GetEnumerator();
    {
      auto inner = t.GetEnumerator();
      EXPECT_EQ(MessageOf<ENotSupportedException>([&] { t.Put("b", "2"); }), refused);
    }
    // The inner walk has ended but the outer one still runs.
    EXPECT_EQ(MessageOf<ENotSupportedException>([&] { t.Put("a", "changed"); }), refused);
    EXPECT_EQ(MessageOf<ENotSupportedException>([&] { t.Clear(); }), refused);
    auto moved = std::move(outer);  // the guard travels with the enumerator
    EXPECT_TRUE(t.Iterating());
  }
  // With both enumerators gone, none of the refused calls has changed the table, and changes
  // succeed again.
  EXPECT_EQ(Walk(t), (Pairs{{"a", "1"}}));
  t.Put("b", "2");
  t.Clear();
  EXPECT_EQ(t.Count(), 0);
}

TEST(HashTable, ClearRestoresTheCapacityGivenAtCreation) {
  // Clear returns to the bucket count given at construction, and at load 1.0 the threshold equals
  // it. Capacity 0 means no buckets until the next Put.
  for (uint32_t capacity : {0u, 16u}) {
    TStringHashTable t(false, 1.0, capacity);
    for (int i = 0; i < 100; ++i) t.Put("k" + std::to_string(i), "v");
    // A hundred puts at load 1.0 pass 64 entries, so both tables have grown past 64 buckets.
    EXPECT_GT(t.BucketCount(), 64u);
    t.Clear();
    EXPECT_EQ(t.BucketCount(), capacity);
    EXPECT_EQ(t.Threshold(), capacity);
    EXPECT_EQ(t.Count(), 0);
  }
}

TEST(HashTable, FixedTableNeverGrows) {
  TStringHashTable empty(false, 2.0, 0);
  empty.SetFixed(true);
  // A fixed table with no buckets refuses any Put, and the message names its size.
  EXPECT_EQ(MessageOf<ENotSupportedException>([&] { empty.Put("a", "1"); }), "Hash table is fixed with size 0");
  EXPECT_EQ(empty.Count(), 0);

  // The threshold here is 4 × 0.5 = 2, far below 50, yet the fixed table keeps its 4 buckets and
  // lets its chains lengthen.
  TStringHashTable small(false, 0.5, 4);
  small.SetFixed(true);
  for (int i = 0; i < 50; ++i) small.Put("k" + std::to_string(i), "v");
  EXPECT_EQ(small.BucketCount(), 4u);
  EXPECT_EQ(small.Count(), 50);
}

TEST(HashTable, AssignCopiesOrNamesBothClasses) {
  TStringHashTable source(false, 2.0, 0), dest(false, 2.0, 0);
  source.Put("A", "1");
  source.Put("B", "2");
  dest.Put("old", "x");
  // Assign replaces dest's old content with source's entries.
  dest.Assign(&source);
  EXPECT_EQ(dest.Count(), 2);
  std::string v;
  EXPECT_TRUE(dest.TryGetValue("b", v));
  EXPECT_EQ(v, "2");
  EXPECT_FALSE(dest.ContainsKey("old"));

  // Only the exact same class is accepted. Nil or a table of the other class, in either direction,
  // raises EConvertError naming both classes and leaves dest as it was.
  EXPECT_EQ(MessageOf<EConvertError>([&] { dest.Assign(nullptr); }), "Cannot assign a nil to a TStringHashTable");
  TCustomStringHashTable other(false, 2.0, 0);
  EXPECT_EQ(MessageOf<EConvertError>([&] { dest.Assign(&other); }),
            "Cannot assign a TCustomStringHashTable to a TStringHashTable");
  EXPECT_EQ(MessageOf<EConvertError>([&] { other.Assign(&dest); }),
            "Cannot assign a TStringHashTable to a TCustomStringHashTable");
  EXPECT_EQ(dest.Count(), 2);

  dest.Assign(&dest);  // used to clear the table before copying it into itself
  // Self-assignment keeps both entries.
  EXPECT_EQ(dest.Count(), 2);
}

TEST(HashTable, NotifySeesEveryChangeInOrder) {
  struct Recording : TStringHashTable {
    Recording() : TStringHashTable(false, 2.0, 0) {}
    std::vector<std::string> log;
    void Notify(THashEntry& e, TNotifyAction a) override {
      log.push_back(std::to_string(static_cast<int>(a)) + e.Key + "=" + e.Value);
    }
  } t;
  t.Put("a", "1");
  t.Put("A", "2");
  t.Clear();
  // The log reads, in order: the add of a=1, then two calls for replacing it (first with the old
  // value, then with the new value under the kept spelling a), then Clear's one call for the
  // remaining entry.
  EXPECT_EQ(t.log, (std::vector<std::string>{"0a=1", "2a=1", "3a=2", "1a=2"}));
}

// ---- Stream format ----

std::string Record(std::string_view key, std::string_view value) {
  // Each length takes four bytes, least significant first. So Record builds the exact bytes of one
  // saved record: key length, key, value length, value.
  auto len = [](size_t n) {
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
  };
  return len(key.size()) + std::string(key) + len(value.size()) + std::string(value);
}

TEST(HashTableStream, SavesRecordsInEnumerationOrder) {
  TStringHashTable t(true, 0.1, 0);
  t.Put("A", "x");
  t.Put("a", std::string("y\0z", 3));
  winlib::TMemoryStream out;
  t.SaveToStream(out);
  // In a case-sensitive table of 32 buckets, a (0x61) and A (0x41) share bucket 1 and the newest
  // comes first, so a's record is written first. The NUL inside the value survives the round trip.
  EXPECT_EQ(out.Data(), Record("a", std::string("y\0z", 3)) + Record("A", "x"));

  winlib::TMemoryStream in(out.Data());
  TStringHashTable back(true, 2.0, 0);
  back.LoadFromStream(in);
  EXPECT_EQ(Walk(back).size(), 2u);
  std::string v;
  EXPECT_TRUE(back.TryGetValue("a", v));
  EXPECT_EQ(v, std::string("y\0z", 3));
}

TEST(HashTableStream, LoadDropsEmptyKeysAndReplacesContent) {
  // Loading drops the old content and the empty-keyed record, as Put does. In this
  // case-insensitive table, K replaces k's value while k's spelling is kept.
  winlib::TMemoryStream in(Record("", "lost") + Record("k", "") + Record("K", "last"));
  TStringHashTable t(false, 2.0, 0);
  t.Put("old", "1");
  t.LoadFromStream(in);
  EXPECT_EQ(Walk(t), (Pairs{{"k", "last"}}));
}

TEST(HashTableStream, TruncatedOrLyingStreamsFailAndKeepTheTable) {
  const std::string good = Record("key", "value") + Record("k2", "v2");
  std::vector<std::string> bad;
  // Every prefix of a two-record stream must fail except the one ending exactly after the first
  // record, which is a complete stream.
  for (size_t cut = 1; cut < good.size(); ++cut) {
    if (cut != Record("key", "value").size()) bad.push_back(good.substr(0, cut));
  }
  bad.push_back(std::string("\xFF\xFF\xFF\x7F", 4) + "k");                           // key longer than what is left
  bad.push_back(std::string("\xFF\xFF\xFF\xFF", 4));                                 // negative length
  bad.push_back(Record("k", "").substr(0, 5) + std::string("\x00\x00\x00\x80", 4));  // value length negative
  bad.push_back(Record("k", "v") + std::string("\x10\x00\x00\x00", 4) + "short");
  for (const std::string& data : bad) {
    TStringHashTable t(false, 2.0, 0);
    t.Put("kept", "yes");
    winlib::TMemoryStream in(data);
    // Each failure raises EReadError, and the earlier content survives, even when a full first
    // record was read before the error.
    EXPECT_EQ(MessageOf<EReadError>([&] { t.LoadFromStream(in); }), "Stream read error") << data.size();
    EXPECT_EQ(Walk(t), (Pairs{{"kept", "yes"}}));
  }
}

TEST(HashTableStream, FileRoundTrip) {
  std::string path = ::testing::TempDir() + "hash_table_stream.bin";
  TStringHashTable t(false, 2.0, 0), back(false, 2.0, 0);
  // Values run from 0 to 99 bytes, so the empty value and lengths above one byte are both written
  // to the file.
  for (int i = 0; i < 100; ++i) t.Put("k" + std::to_string(i), std::string(static_cast<size_t>(i), 'v'));
  t.SaveToFile(path);
  back.LoadFromFile(path);
  EXPECT_EQ(Walk(back).size(), 100u);
  std::string v;
  EXPECT_TRUE(back.TryGetValue("K42", v));
  EXPECT_EQ(v.size(), 42u);
  std::remove(path.c_str());
  // Loading a file that no longer exists raises an Exception.
  EXPECT_THROW(back.LoadFromFile(path), Exception);
}

}  // namespace
