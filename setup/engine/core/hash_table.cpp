/*
 * Implements separately chained hash tables whose entries keep their key, value and 32-bit hash,
 * with buckets picked by mask or modulo. Put grows the bucket array once the count reaches a
 * threshold derived from the load factor, and relinks entries by their stored hash; Find walks a
 * single bucket's chain. THashEnumerator raises a counter on its table for as long as it lives,
 * and the changing calls check that counter and refuse to run while it is above zero.
 * TStringHashTable hashes keys itself, drops empty keys, copies between tables of its kind and
 * reads or writes length-prefixed records. File access turns library runtime errors into the
 * engine's Exception.
 */
#include "core/hash_table.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "portable/runtime_error.h"

namespace pkw {

// ---- TCustomHashTable -------------------------------------------------------------------

namespace {

// Round half to even, as the threshold has always been computed; saturates at 32 bits.
uint32_t ThresholdFor(uint32_t buckets, double loadFactor) {
  // With the default rounding mode a tie goes to the even integer: 32 buckets at 0.75 give 24, and
  // 5 buckets at 0.5 give 2, not 3.
  double t = std::nearbyint(static_cast<double>(buckets) * loadFactor);
  if (t >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(t);
}

const char kIterating[] = "Can not modify a collection while iterating";

}  // namespace

TCustomHashTable::TCustomHashTable(uint32_t capacity, double loadFactor)
    : initialCapacity_(capacity), loadFactor_(loadFactor) {
  // The test is written as a negated range so that NaN, which fails both comparisons, is refused
  // too.
  if (!(loadFactor >= 0.1 && loadFactor <= 7.0)) throw EArgumentOutOfRangeException("Argument out of range");
  SetBuckets(capacity);
}

TCustomHashTable::~TCustomHashTable() { FreeEntries(); }

void TCustomHashTable::SetBuckets(uint32_t count) {
  bucketCount_ = count;
  // Power-of-two counts above 1 get a mask, so with 32 buckets hash 71 maps to 71 & 31 = 7. Other
  // counts, 1 included, use the modulo in BucketOf.
  bucketMask_ = count > 1 && (count & (count - 1)) == 0 ? count - 1 : 0;
  // A zero count leaves no array and a zero threshold, so the first Put on a growable table calls
  // Grow.
  buckets_ = count > 0 ? std::make_unique<THashEntry*[]>(count) : nullptr;
  threshold_ = count > 0 ? ThresholdFor(count, loadFactor_) : 0;
}

void TCustomHashTable::CheckNotIterating() const {
  if (Iterating()) throw ENotSupportedException(kIterating);
}

uint32_t TCustomHashTable::GetNewCapacity(uint32_t current) const {
  if (current == 0) return 32;
  // Near the 32-bit limit the count is returned unchanged, and Grow treats that as a reason to
  // leave the buckets alone.
  if (current > std::numeric_limits<uint32_t>::max() / 2) return current;  // cannot double
  return current * 2;
}

void TCustomHashTable::Grow() {
  uint32_t newCount = GetNewCapacity(bucketCount_);
  // Returns when no growth is possible. A derived capacity of 0 is let through only while the
  // table is empty.
  if (newCount == bucketCount_ || (newCount == 0 && count_ > 0)) return;
  // The old array is moved out before SetBuckets replaces it, so its chains can still be walked
  // afterwards.
  std::unique_ptr<THashEntry*[]> old = std::move(buckets_);
  uint32_t oldCount = bucketCount_;
  SetBuckets(newCount);
  if (!old) return;
  for (uint32_t b = 0; b < oldCount; ++b) {
    THashEntry* e = old[b];
    while (e) {
      THashEntry* next = e->Next;
      // Entries are relinked by their stored hash, so nothing is rehashed or reallocated. Each
      // entry is pushed onto the head of its new bucket, so entries that share a new bucket end up
      // in the reverse of the order they were reached.
      THashEntry*& head = buckets_[BucketOf(e->Hash)];
      e->Next = head;
      head = e;
      e = next;
    }
  }
}

void TCustomHashTable::Put(std::string_view key, uint32_t hash, std::string_view value) {
  CheckNotIterating();
  // Growth is checked before the key is looked up, so replacing a value while at the threshold can
  // still grow the table. For capacity 0, count 0 >= threshold 0 grows the table to 32 buckets.
  if (count_ >= static_cast<int64_t>(threshold_) && !fixed_) Grow();
  // A fixed table created with capacity 0 reaches this point without buckets and is refused.
  if (!buckets_) throw ENotSupportedException("Hash table is fixed with size 0");
  THashEntry*& head = buckets_[BucketOf(hash)];
  for (THashEntry* e = head; e; e = e->Next) {
    // The hash is compared first, so the key equality runs only when the hashes match.
    if (e->Hash == hash && keyEquals_(key, e->Key)) {
      // A repeated key keeps its entry and the count stays the same. Only the value changes,
      // between the two notifications.
      Notify(*e, TNotifyAction::BeforeValueChange);
      e->Value.assign(value);
      Notify(*e, TNotifyAction::AfterValueChange);
      return;
    }
  }
  // New entries go to the head of their chain, so the newest entry in a bucket is enumerated
  // first.
  THashEntry* e = new THashEntry{head, hash, std::string(key), std::string(value)};
  head = e;
  ++count_;
  Notify(*e, TNotifyAction::Added);
}

const std::string* TCustomHashTable::GetValue(std::string_view key, uint32_t hash) const {
  const THashEntry* e = Find(key, hash);
  return e ? &e->Value : nullptr;
}

void TCustomHashTable::FreeEntries() {
  if (!buckets_) return;
  // The walk stops once count_ reaches 0, which skips the empty buckets left at the end.
  for (uint32_t b = 0; b < bucketCount_ && count_ > 0; ++b) {
    while (THashEntry* e = buckets_[b]) {
      buckets_[b] = e->Next;
      --count_;
      // Notify is virtual. When FreeEntries runs from the destructor, the derived parts are
      // already gone, so this call reaches this class's empty version.
      Notify(*e, TNotifyAction::Removed);
      delete e;
    }
  }
}

void TCustomHashTable::Clear() {
  CheckNotIterating();
  FreeEntries();
  count_ = 0;
  // Drops the old array and allocates a fresh one of the capacity given at creation, so a table
  // that grew shrinks back.
  SetBuckets(initialCapacity_);
}

void TCustomHashTable::AssignError(const TCustomHashTable* source) const {
  throw EConvertError(std::string("Cannot assign a ") + (source ? source->ClassName() : "nil") + " to a " +
                      ClassName());
}

void TCustomHashTable::Assign(const TCustomHashTable* source) {
  // AssignError never returns, so a null source never reaches the dereference below.
  if (!source) AssignError(nullptr);
  // The call goes through the source's AssignTo, so the source decides which destinations it can
  // fill; the base version always raises.
  source->AssignTo(*this);
}

void TCustomHashTable::AssignTo(TCustomHashTable& dest) const { dest.AssignError(this); }

void TCustomHashTable::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<winlib::TFileStream> in;
  try {
    in = std::make_unique<winlib::TFileStream>(fileName, winlib::TFileStream::Mode::Read);
  } catch (const winlib::RuntimeError& e) {
    // Only failures to open the file are converted here; errors from LoadFromStream pass through
    // unchanged.
    throw Exception(e.what());
  }
  LoadFromStream(*in);
}

void TCustomHashTable::SaveToFile(const std::string& fileName) const {
  try {
    winlib::TFileStream out(fileName, winlib::TFileStream::Mode::Create);
    SaveToStream(out);
    out.Close();
  } catch (const Exception&) {
    throw;
  } catch (const winlib::RuntimeError& e) {
    throw Exception(e.what());
  }
}

// ---- TCustomStringHashTable -------------------------------------------------------------

TCustomStringHashTable::TCustomStringHashTable(bool caseSensitive, double loadFactor, uint32_t capacity)
    : TCustomHashTable(capacity, loadFactor), hash_(caseSensitive ? HashStrKey : HashTextKey) {
  // The hash and the equality come from the same flag, so case-insensitive keys that compare equal
  // also land in the same bucket.
  keyEquals_ = caseSensitive ? SameStrKey : SameTextKey;
}

// ---- THashEnumerator --------------------------------------------------------------------

THashEnumerator::THashEnumerator(const TCustomHashTable& table) : table_(&table) {
  // Each enumerator holds one count for its whole lifetime. Put, Clear and LoadFromStream check
  // the count and refuse to run while it is above zero.
  table_->iterating_.fetch_add(1, std::memory_order_relaxed);
}

// The moved-from enumerator loses its table, so its destructor leaves the counter alone and the
// count is released exactly once.
THashEnumerator::THashEnumerator(THashEnumerator&& other) noexcept
    : table_(std::exchange(other.table_, nullptr)), current_(other.current_), nextBucket_(other.nextBucket_) {}

THashEnumerator::~THashEnumerator() {
  if (table_) table_->iterating_.fetch_sub(1, std::memory_order_relaxed);
}

bool THashEnumerator::MoveNext() {
  if (!table_) return false;
  // The first call finds current_ null and starts scanning at bucket 0; later calls step along the
  // current chain first.
  if (current_) current_ = current_->Next;
  while (!current_) {
    // Empty buckets are skipped. Once nextBucket_ passes the last bucket, every further call
    // returns false.
    if (nextBucket_ >= table_->bucketCount_) return false;
    current_ = table_->buckets_[nextBucket_++];
  }
  return true;
}

// ---- TStringHashTable -------------------------------------------------------------------

void TStringHashTable::Put(std::string_view key, std::string_view value) {
  // An empty key returns silently, so records with empty keys are also dropped on load.
  if (key.empty()) return;
  TCustomHashTable::Put(key, HashKey(key), value);
}

bool TStringHashTable::ContainsKey(std::string_view key) const {
  return !key.empty() && TCustomHashTable::ContainsKey(key, HashKey(key));
}

void TStringHashTable::AssignTo(TCustomHashTable& dest) const {
  // Only a TStringHashTable or a subclass can receive the entries; any other destination raises
  // through AssignError.
  auto* table = dynamic_cast<TStringHashTable*>(&dest);
  if (!table) dest.AssignError(this);
  if (table == this) return;  // clearing first would lose every entry
  table->Clear();
  // The enumerator guards only this table, so Put on the destination is allowed. The destination
  // keeps its own case sensitivity and hash.
  for (auto it = GetEnumerator(); it.MoveNext();) table->Put(it.CurrentKey(), it.CurrentValue());
}

namespace {

const char kReadError[] = "Stream read error";

void WriteText(winlib::TStream& out, const std::string& s) {
  // Lengths above the signed 32-bit maximum are refused, so the reader, which rejects negative
  // lengths, can read back anything written here.
  if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw Exception("Stream write error");
  uint32_t n = static_cast<uint32_t>(s.size());
  // The length is stored little-endian: a 300-byte text gets the prefix bytes 0x2C 0x01 0x00 0x00.
  const char len[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
  out.Write(len, 4);
  out.Write(s.data(), s.size());
}

// Reads one length-prefixed text at pos; the length must be within what is left.
std::string_view ReadText(std::string_view data, size_t& pos) {
  // pos never exceeds data.size() here, so the subtraction cannot wrap. A call made at the very
  // end sees 0 bytes left and raises.
  if (data.size() - pos < 4) throw EReadError(kReadError);
  uint32_t raw = 0;
  // Bytes are assembled from the highest offset down, which undoes WriteText's little-endian
  // order.
  for (int i = 3; i >= 0; --i) raw = (raw << 8) | static_cast<unsigned char>(data[pos + static_cast<size_t>(i)]);
  pos += 4;
  int32_t n = static_cast<int32_t>(raw);
  // A prefix with its top bit set reads as negative and is refused, as is any length longer than
  // the bytes left.
  if (n < 0 || static_cast<size_t>(n) > data.size() - pos) throw EReadError(kReadError);
  // The result is a view into data and stays valid only while that string lives.
  std::string_view s = data.substr(pos, static_cast<size_t>(n));
  pos += static_cast<size_t>(n);
  return s;
}

}  // namespace

void TStringHashTable::SaveToStream(winlib::TStream& stream) const {
  try {
    for (auto it = GetEnumerator(); it.MoveNext();) {
      WriteText(stream, it.CurrentKey());
      WriteText(stream, it.CurrentValue());
    }
  } catch (const Exception&) {
    throw;
  } catch (const winlib::RuntimeError& e) {
    throw Exception(e.what());
  }
}

void TStringHashTable::LoadFromStream(winlib::TStream& stream) {
  CheckNotIterating();
  // The rest of the stream is read once; every record is then checked against what is left,
  // so a lying length never drives an allocation.
  const std::string data = stream.ReadRest();
  // These are views into data, which outlives records because both are locals of this call.
  std::vector<std::pair<std::string_view, std::string_view>> records;
  for (size_t pos = 0; pos < data.size();) {
    std::string_view key = ReadText(data, pos);
    std::string_view value = ReadText(data, pos);
    records.emplace_back(key, value);
  }
  // Clearing after the parse keeps the table unchanged on a read error. A key repeated in the
  // stream keeps its last value.
  Clear();
  for (const auto& [key, value] : records) Put(key, value);
}

}  // namespace pkw
