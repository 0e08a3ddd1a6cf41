/*
 * Turns a ZIP archive held in a ByteSource into a list of ZipEntry records and unpacks single
 * entries into a ByteSink. The ZipArchive constructor finds the end record (following a ZIP64
 * locator when one is present) and works out how far data put in front of the archive shifts every
 * offset. It then parses each central directory record through a bounds-checked Cursor and rejects
 * entries whose data falls outside the area before the directory or overlaps another entry.
 * EntryDataStart re-reads an entry's local header to find its data; PasswordMatches and
 * EntryDecoder::Decode build on it, the latter decrypting WinZip AES, inflating deflate and
 * checking size, CRC and authentication code.
 */
#include "zip_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <new>

#include "crc32.h"
#include "entry_name.h"
#include "portable/inflate.h"
#include "winzip_aes.h"
#include "zip_error.h"
#include "zip_format.h"

namespace pkwlib {

using namespace zipfmt;

namespace {

// Size of the read buffer each EntryDecoder allocates; Decode reads at most this many packed bytes
// per step.
constexpr size_t kChunk = 256 * 1024;
// FILETIME counts 100 ns ticks from 1601; this is 11644473600 s times 10^7, the value of
// 1970-01-01 UTC, used when mktime cannot place a DOS time.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;

// A read error of the source becomes kPkwReadFailed; answers whether all n bytes were there.
bool TryReadExact(ByteSource& source, uint64_t offset, void* buffer, size_t n) {
  // ZipError and allocation failures pass through unchanged so their codes survive; any other
  // std::exception from the source is rethrown as kPkwReadFailed with the source's message.
  try {
    return source.ReadAt(offset, buffer, n) == n;
  } catch (const ZipError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {  // a source's own failure (std::runtime_error from a file)
    Fail(kPkwReadFailed, e.what());
  }
}

// Reads exactly n bytes or fails: short data means a truncated archive.
void ReadExact(ByteSource& source, uint64_t offset, void* buffer, size_t n, const char* what) {
  // what names the record for the message, e.g. "archive ends inside a local header".
  if (!TryReadExact(source, offset, buffer, n)) Fail(kPkwDamaged, std::string("archive ends inside ") + what);
}

// A bounded view over a record in memory; every read is checked against what is left.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Left() const { return size_ - pos_; }
  // Compared as n <= Left() rather than pos_ + n <= size_, so a huge length read from the archive
  // cannot overflow the sum.
  bool Has(size_t n) const { return n <= Left(); }
  uint8_t U8() { return Take(1)[0]; }
  uint16_t U16() { return Le16(Take(2)); }
  uint32_t U32() { return Le32(Take(4)); }
  uint64_t U64() { return Le64(Take(8)); }
  // Returns the next n bytes and advances; failing as kPkwDamaged instead of reading past size_
  // means U8 to U64, and nested Cursors built from Take, never leave their record.
  const uint8_t* Take(size_t n) {
    if (!Has(n)) Fail(kPkwDamaged, "a record is longer than its space in the archive");
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// What FindEndRecord learned from the classic or ZIP64 end record; counts and offsets are widened
// to 64 bits so both forms fit.
struct EndRecord {
  uint64_t position = 0;  // of the record whose end the central directory meets
  uint64_t entries = 0;
  uint64_t cdSize = 0;
  uint64_t cdOffset = 0;  // as stated, before any shift for prepended data
  bool zip64 = false;
  std::string comment;
};

// Reads the last kEndSize + 65535 bytes (or the whole file if shorter), the only window an end
// record plus its comment can occupy, and scans it backwards from the last place a 22-byte record
// fits.
EndRecord FindEndRecord(ByteSource& source) {
  const uint64_t size = source.Size();
  if (size < kEndSize) Fail(kPkwCannotOpen, "not a ZIP archive (too short)");
  // E.g. a 100-byte file gives tail 100 and the scan starts at index 78 (78 + 22 = 100); a larger
  // file gives tail 65557, read from 65557 bytes before the end.
  const size_t tail = static_cast<size_t>(std::min<uint64_t>(size, kEndSize + kMaxCommentSize));
  std::vector<uint8_t> buf(tail);
  ReadExact(source, size - tail, buf.data(), tail, "its end record");

  // The last end record whose comment fits in the file; a comment may itself hold the signature.
  for (size_t i = tail - kEndSize + 1; i-- > 0;) {
    const uint8_t* p = buf.data() + i;
    if (Le32(p) != kEndSig) continue;
    // Offset 20 holds the comment length; a candidate whose comment would run past the buffer is a
    // stray signature, so the scan goes on to earlier bytes.
    uint16_t commentLen = Le16(p + 20);
    if (i + kEndSize + commentLen > tail) continue;

    EndRecord end;
    end.position = size - tail + i;
    // Offsets 4, 6 and 8 are this disk, the directory's disk and the entries on this disk; they
    // are checked only when no ZIP64 locator is found, otherwise the ZIP64 record's own fields
    // decide.
    uint16_t disk = Le16(p + 4), cdDisk = Le16(p + 6), entriesHere = Le16(p + 8);
    end.entries = Le16(p + 10);
    end.cdSize = Le32(p + 12);
    end.cdOffset = Le32(p + 16);
    end.comment.assign(reinterpret_cast<const char*>(p + kEndSize), commentLen);

    // ZIP64: a locator right before the end record points at the ZIP64 end record.
    if (end.position >= kZip64LocatorSize) {
      uint8_t loc[kZip64LocatorSize];
      ReadExact(source, end.position - kZip64LocatorSize, loc, sizeof loc, "the ZIP64 locator");
      if (Le32(loc) == kZip64LocatorSig) {
        // Locator offset 4 is the disk holding the ZIP64 end record and offset 16 the total disk
        // count; anything but disk 0 of at most one disk is refused.
        if (Le32(loc + 4) != 0 || Le32(loc + 16) > 1)
          Fail(kPkwCannotOpen, "archives that span disks are not supported");
        const uint64_t stated = Le64(loc + 8);
        const uint64_t locatorPos = end.position - kZip64LocatorSize;
        uint8_t rec[kZip64EndSize];
        // Where it says, or right before the locator when data was put in front of the archive.
        uint64_t at = stated;
        // The stated offset is used only if a whole 56-byte record fits between it and the locator
        // and carries the signature; TryReadExact answers false instead of failing on a short
        // read. E.g. with 1000 bytes prepended the stated offset points 1000 bytes too early, and
        // when no signature is there the record is looked for at locatorPos - 56.
        bool found = stated <= locatorPos && locatorPos - stated >= kZip64EndSize &&
                     TryReadExact(source, at, rec, sizeof rec) && Le32(rec) == kZip64EndSig;
        if (!found && locatorPos >= kZip64EndSize) {
          at = locatorPos - kZip64EndSize;
          found = TryReadExact(source, at, rec, sizeof rec) && Le32(rec) == kZip64EndSig;
        }
        if (!found) Fail(kPkwDamaged, "the ZIP64 end record is missing");
        // Offset 4 is the record's size not counting its first 12 bytes; 44 is the least that
        // covers the fields read below.
        if (Le64(rec + 4) < kZip64EndSize - 12) Fail(kPkwDamaged, "the ZIP64 end record is too short");
        // Offsets 16 and 20 are this disk and the directory's disk; offsets 24 and 32 are the
        // entries on this disk and in total, which must agree for a single-disk archive.
        if (Le32(rec + 16) != 0 || Le32(rec + 20) != 0)
          Fail(kPkwCannotOpen, "archives that span disks are not supported");
        if (Le64(rec + 24) != Le64(rec + 32)) Fail(kPkwCannotOpen, "archives that span disks are not supported");
        end.entries = Le64(rec + 32);
        end.cdSize = Le64(rec + 40);
        end.cdOffset = Le64(rec + 48);
        // The central directory ends where the ZIP64 record starts, so position moves from the
        // classic end record to it.
        end.position = at;
        end.zip64 = true;
        return end;
      }
    }
    if (disk != 0 || cdDisk != 0 || entriesHere != end.entries)
      Fail(kPkwCannotOpen, "archives that span disks are not supported");
    return end;
  }
  Fail(kPkwCannotOpen, "not a ZIP archive (no end record)");
}

// DOS-style hosts keep Windows attributes in the low byte; Unix hosts keep st_mode in the high 16
// bits, from which only folder and read-only are taken. E.g. mode 0100644 yields no bits, so the
// result is kNormal 0x80; mode 040555 (folder, no owner write bit) yields 0x11.
uint32_t WindowsAttributesOf(const ZipEntry& e) {
  constexpr uint32_t kReadOnly = 0x01, kDirectory = 0x10, kNormal = 0x80;
  const uint8_t host = static_cast<uint8_t>(e.versionMadeBy >> 8);
  uint32_t attrs = 0;
  if (host == kHostMsDos || host == kHostNtfs || host == kHostVfat) {
    attrs = e.externalAttributes & 0x37;  // read-only, hidden, system, folder, archive
  } else if (host == kHostUnix) {
    uint32_t mode = e.externalAttributes >> 16;
    if ((mode & 0170000) == 0040000) attrs |= kDirectory;
    // A zero mode is treated as unknown rather than as read-only.
    if (mode != 0 && (mode & 0200) == 0) attrs |= kReadOnly;
  }
  if (e.folder) attrs |= kDirectory;
  return attrs != 0 ? attrs : kNormal;
}

// The extra fields of a central directory record. ZIP64 fields are present only for values
// that are all ones in the fixed part, in this order.
void ReadExtraFields(Cursor extra, ZipEntry& e, bool& diskIsSet, std::string& unicodeName) {
  // A need flag is set when the fixed field is all ones (the disk when it is 0xFFFF); ZIP64 values
  // are consumed in order only for those. E.g. size and offset all ones, packed size small: the
  // first U64 is the size, the second the offset.
  bool needSize = e.size == kMax32, needPacked = e.compressedSize == kMax32;
  bool needOffset = e.localHeaderOffset == kMax32, needDisk = !diskIsSet;
  bool haveNtfsTime = false;
  // Each field is id, length, body; Take(len) fails on a length past the end, and a trailing
  // fragment shorter than 4 bytes is ignored.
  while (extra.Left() >= 4) {
    uint16_t id = extra.U16(), len = extra.U16();
    Cursor field(extra.Take(len), len);
    switch (id) {
      case kExtraZip64:
        if (needSize) e.size = field.U64(), needSize = false;
        if (needPacked) e.compressedSize = field.U64(), needPacked = false;
        if (needOffset) e.localHeaderOffset = field.U64(), needOffset = false;
        // The ZIP64 disk number must be 0; leaving diskIsSet false makes ReadDirectory refuse the
        // entry as spanning disks.
        if (needDisk) diskIsSet = field.U32() == 0, needDisk = false;
        break;
      case kExtraAes:
        if (len < 7) Fail(kPkwDamaged, "short AES field");
        // Layout is version, vendor, strength, real compression method; that method replaces the
        // 99 from the header so Decode sees stored or deflate, and an unknown vendor zeroes the
        // version for UnsupportedReason to report.
        e.aesVersion = field.U16();
        if (field.U16() != 0x4541) e.aesVersion = 0;  // vendor "AE"
        e.aesStrength = field.U8();
        e.method = field.U16();
        break;
      // Four reserved bytes, then tagged attributes; tag 1 starts with the modification FILETIME,
      // which wins over a Unix time field in either order.
      case kExtraNtfs:
        if (len < 4) break;
        field.U32();
        while (field.Left() >= 4) {
          uint16_t tag = field.U16(), tagLen = field.U16();
          Cursor body(field.Take(tagLen), tagLen);
          if (tag == 1 && tagLen >= 8) e.modifiedUtc = body.U64(), haveNtfsTime = true;
        }
        break;
      case kExtraUnixTime:
        // Flag bit 0 says a modification time follows as signed 32-bit Unix seconds.
        if (!haveNtfsTime && len >= 5 && (field.U8() & 1))
          e.modifiedUtc = UnixTimeToFileTime(static_cast<int32_t>(field.U32()));
        break;
      case kExtraUnicodePath:
        // Version 1, CRC of the stored name, the name in UTF-8; stale when the CRC differs.
        if (len >= 5 && field.U8() == 1) {
          uint32_t nameCrc = field.U32();
          // Compared against the CRC of rawName; a mismatch means the stored name changed after
          // this field was written, so the field is ignored.
          const uint32_t crc = Crc32(0, e.rawName.data(), e.rawName.size());
          size_t n = field.Left();
          if (crc == nameCrc) unicodeName.assign(reinterpret_cast<const char*>(field.Take(n)), n);
        }
        break;
      default:
        break;
    }
  }
  // A ZIP64 field too short fails inside U64; a ZIP64 field that is absent altogether lands here.
  if (needSize || needPacked || needOffset) Fail(kPkwDamaged, "ZIP64 sizes missing for " + e.rawName);
}

// Returns why an entry cannot be unpacked, checked in this order, or nullptr. headerMethod holds
// 99 for AES, while method holds the real compression taken from the AES field.
const char* UnsupportedReason(const ZipEntry& e) {
  if (e.flags & (kFlagStrongEncryption | kFlagMaskedHeaders)) return "PKWARE strong encryption";
  if (e.encrypted && e.headerMethod != kMethodAes) return "traditional ZIP encryption";
  if (e.headerMethod == kMethodAes) {
    if (e.aesVersion != 1 && e.aesVersion != 2) return "unknown AES variant";
    if (e.aesStrength < 1 || e.aesStrength > 3) return "unknown AES key length";
    if (!e.encrypted) return "AES method without the encryption flag";
  }
  if (e.method != kMethodStored && e.method != kMethodDeflate)
    return "compression method other than stored and deflate";
  return nullptr;
}

// Bytes of an AES entry's packed size that are not ciphertext: salt, verifier and MAC. E.g.
// strength 3 gives 16 + 2 + 10 = 28.
uint64_t AesOverhead(const ZipEntry& e) {
  return e.aesStrength ? AesSaltSize(e.aesStrength) + kAesVerifierSize + kAesMacSize : 0;
}

}  // namespace

// ---- times -------------------------------------------------------------------------------

uint64_t UnixTimeToFileTime(int64_t seconds) {
  // Times before 1601 have no FILETIME and clamp to 0.
  if (seconds < -11644473600LL) return 0;
  return static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
}

// Integer division drops sub-second ticks; kFileTimeOf1970 gives 0.
int64_t FileTimeToUnixTime(uint64_t fileTime) { return static_cast<int64_t>(fileTime / 10000000ULL) - 11644473600LL; }

// The DOS date packs years since 1980 in bits 9-15, month in 5-8 and day in 0-4; the time packs
// hour, minute and seconds/2. A month or day of 0 becomes 1 so mktime gets a real date, and
// tm_isdst -1 lets mktime choose daylight saving. E.g. date 0x0021 is 1980-01-01.
uint64_t DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime) {
  std::tm tm{};
  tm.tm_year = 80 + (dosDate >> 9);
  tm.tm_mon = std::max(1, (dosDate >> 5) & 15) - 1;
  tm.tm_mday = std::max(1, dosDate & 31);
  tm.tm_hour = dosTime >> 11;
  tm.tm_min = (dosTime >> 5) & 63;
  tm.tm_sec = (dosTime & 31) * 2;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return kFileTimeOf1970;
  return UnixTimeToFileTime(static_cast<int64_t>(t));
}

// ---- central directory --------------------------------------------------------------------

ZipArchive::ZipArchive(ByteSource& source, const ZipOpenOptions& options) : source_(source) {
  // CheckLayout validates the offsets and sizes that ReadDirectory produced, so it must run
  // second.
  ReadDirectory(options);
  CheckLayout();
}

void ZipArchive::ReadDirectory(const ZipOpenOptions& options) {
  EndRecord end = FindEndRecord(source_);
  comment_ = end.comment;
  // The directory ends where the end record starts; anything before the stated offset is data
  // put in front of the archive (a self-extractor), which moves every offset.
  if (end.cdOffset > end.position || end.cdSize > end.position - end.cdOffset)
    Fail(kPkwDamaged, "the central directory lies outside the archive");
  // E.g. a 4096-byte stub in front: end record at 10096, cdSize 96 and stated offset 5904 give
  // shift 4096 and cdStart 10000. The check above keeps this from going negative.
  const uint64_t shift = end.position - end.cdSize - end.cdOffset;
  const uint64_t cdStart = end.cdOffset + shift;
  dataLimit_ = cdStart;
  // Each record takes at least 46 bytes, so a larger count cannot be genuine; checking it first
  // keeps reserve from allocating for a forged count.
  if (end.entries > end.cdSize / kCentralHeaderSize) Fail(kPkwDamaged, "more entries than the central directory holds");

  std::vector<uint8_t> cd(static_cast<size_t>(end.cdSize));
  ReadExact(source_, cdStart, cd.data(), cd.size(), "its central directory");
  entries_.reserve(static_cast<size_t>(end.entries));

  Cursor dir(cd.data(), cd.size());
  while (dir.Left() > 0) {
    // The loop ends only when the directory bytes are used up exactly; a record cut short fails
    // inside Take.
    if (Le32(dir.Take(4)) != kCentralHeaderSig) Fail(kPkwDamaged, "a central directory record is damaged");
    ZipEntry e;
    e.versionMadeBy = dir.U16();
    dir.U16();  // version needed: what is supported is decided from the fields themselves
    e.flags = dir.U16();
    // method starts equal to headerMethod; an AES field may replace it.
    e.headerMethod = e.method = dir.U16();
    e.dosTime = dir.U16();
    e.dosDate = dir.U16();
    e.crc = dir.U32();
    e.compressedSize = dir.U32();
    e.size = dir.U32();
    uint16_t nameLen = dir.U16(), extraLen = dir.U16(), commentLen = dir.U16();
    uint16_t disk = dir.U16();
    dir.U16();  // internal attributes
    e.externalAttributes = dir.U32();
    e.localHeaderOffset = dir.U32();
    e.rawName.assign(reinterpret_cast<const char*>(dir.Take(nameLen)), nameLen);
    Cursor extra(dir.Take(extraLen), extraLen);
    dir.Take(commentLen);

    e.encrypted = (e.flags & kFlagEncrypted) != 0;
    // 0 means no time field was seen yet; the DOS time fills it in after the extra fields.
    e.modifiedUtc = 0;
    // 0xFFFF means the disk number is in the ZIP64 field, and ReadExtraFields sets diskIsSet from
    // it.
    bool diskIsSet = disk != kMax16;
    if (disk != 0 && disk != kMax16) Fail(kPkwCannotOpen, "archives that span disks are not supported");
    std::string unicodeName;
    ReadExtraFields(extra, e, diskIsSet, unicodeName);
    if (!diskIsSet) Fail(kPkwCannotOpen, "archives that span disks are not supported");
    // AES field values are dropped unless the header method really is AES, so a stray field cannot
    // change how the data is read.
    if (e.headerMethod != kMethodAes) e.aesStrength = 0, e.aesVersion = 0, e.method = e.headerMethod;
    if (e.modifiedUtc == 0) e.modifiedUtc = DosTimeToFileTime(e.dosDate, e.dosTime);

    // Unix zip tools store the bytes of a UTF-8 name without saying so; elsewhere an unflagged
    // name is in the DOS code page.
    if (e.flags & kFlagUtf8)
      e.name = e.rawName;
    else if (!unicodeName.empty())
      e.name = unicodeName;
    else if ((e.versionMadeBy >> 8) == kHostUnix && IsValidUtf8(e.rawName))
      e.name = e.rawName;
    else
      e.name = options.decodeLegacyName ? options.decodeLegacyName(e.rawName) : Cp437ToUtf8(e.rawName);
    // Folders are recognised by a trailing slash or backslash of the raw name; WindowsAttributesOf
    // then adds the folder bit.
    e.folder = !e.rawName.empty() && (e.rawName.back() == '/' || e.rawName.back() == '\\');
    e.windowsAttributes = WindowsAttributesOf(e);
    // Keeps the shift from wrapping a 64-bit offset.
    if (e.localHeaderOffset > UINT64_MAX - shift) Fail(kPkwDamaged, "entry offset out of range");
    e.localHeaderOffset += shift;
    e.unsupported = UnsupportedReason(e);
    entries_.push_back(std::move(e));
  }
  // Writers without ZIP64 keep only the low 16 bits of a larger count.
  if (entries_.size() != end.entries && (end.zip64 || (entries_.size() & 0xFFFF) != end.entries))
    Fail(kPkwDamaged, "the central directory holds a different number of entries than the end record says");
}

// Every entry's data must lie before the directory, and no two entries may share bytes:
// overlapping entries are how a small archive claims terabytes.
void ZipArchive::CheckLayout() {
  std::vector<const ZipEntry*> byOffset;
  byOffset.reserve(entries_.size());
  for (const ZipEntry& e : entries_) {
    // Packed size at most dataLimit_, offset plus packed size at most dataLimit_, and room left
    // for the 30-byte fixed local header, all written as subtractions so no sum overflows.
    if (e.compressedSize > dataLimit_ || e.localHeaderOffset > dataLimit_ - e.compressedSize ||
        dataLimit_ - e.compressedSize - e.localHeaderOffset < kLocalHeaderSize)
      Fail(kPkwDamaged, "the data of " + e.rawName + " lies outside the archive");
    // At least salt, verifier and MAC must be present, so Decode's subtraction of AesOverhead
    // cannot wrap.
    if (e.aesStrength && e.compressedSize < AesOverhead(e))
      Fail(kPkwDamaged, "encrypted entry " + e.rawName + " is too short");
    // Stored data must be as long packed as unpacked once the AES overhead is removed; unsupported
    // entries are skipped since their fields may be meaningless.
    if (!e.unsupported && e.method == kMethodStored && e.compressedSize - AesOverhead(e) != e.size)
      Fail(kPkwDamaged, "stored entry " + e.rawName + " has different packed and unpacked sizes");
    byOffset.push_back(&e);
  }
  std::sort(byOffset.begin(), byOffset.end(),
            [](const ZipEntry* a, const ZipEntry* b) { return a->localHeaderOffset < b->localHeaderOffset; });
  for (size_t i = 1; i < byOffset.size(); ++i) {
    const ZipEntry& prev = *byOffset[i - 1];
    // Each entry must leave room for its fixed header and packed data before the next one starts.
    // E.g. one at 0 with 100 packed bytes lets the next start no earlier than 130; two entries at
    // the same offset always fail.
    if (byOffset[i]->localHeaderOffset - prev.localHeaderOffset < kLocalHeaderSize + prev.compressedSize)
      Fail(kPkwDamaged, "entries " + prev.rawName + " and " + byOffset[i]->rawName + " overlap");
  }
}

// An encrypted entry also needs a provider; everything else this reader refuses is in unsupported.
void RequireSupported(const ZipEntry& entry, const CryptoProvider* crypto) {
  if (entry.unsupported) Fail(kPkwCannotOpen, entry.rawName + ": " + entry.unsupported);
  if (entry.encrypted && !crypto) Fail(kPkwCannotOpen, entry.rawName + ": no AES support in this build");
}

// Only the method, the encryption bit and the name are compared with the central directory; the
// local CRC and sizes are not read, the central directory's values being used instead.
uint64_t EntryDataStart(const ZipArchive& archive, const ZipEntry& entry) {
  uint8_t h[kLocalHeaderSize];
  ReadExact(archive.Source(), entry.localHeaderOffset, h, sizeof h, "a local header");
  if (Le32(h) != kLocalHeaderSig) Fail(kPkwDamaged, "the local header of " + entry.rawName + " is missing");
  uint16_t flags = Le16(h + 6), method = Le16(h + 8), nameLen = Le16(h + 26), extraLen = Le16(h + 28);
  if (method != entry.headerMethod || (flags & kFlagEncrypted) != (entry.flags & kFlagEncrypted))
    Fail(kPkwDamaged, "the local header of " + entry.rawName + " disagrees with the central directory");
  std::string localName(nameLen, '\0');
  ReadExact(archive.Source(), entry.localHeaderOffset + kLocalHeaderSize, localName.data(), nameLen, "a local header");
  if (localName != entry.rawName) Fail(kPkwDamaged, "the local header of " + entry.rawName + " names " + localName);
  // Data starts after the fixed header, the name and the local extra field, whose length may
  // differ from the central one.
  uint64_t start = entry.localHeaderOffset + kLocalHeaderSize + nameLen + extraLen;
  if (start > archive.DataLimit() || archive.DataLimit() - start < entry.compressedSize)
    Fail(kPkwDamaged, "the data of " + entry.rawName + " runs into the central directory");
  return start;
}

namespace {

// Salt (8, 12 or 16 bytes by strength) and the two-byte verifier at the start of an AES entry's
// data.
struct AesHeader {
  std::vector<uint8_t> salt;
  std::array<uint8_t, 2> verifier{};
};

AesHeader ReadAesHeader(const ZipArchive& archive, const ZipEntry& entry, uint64_t dataStart) {
  AesHeader h;
  h.salt.resize(AesSaltSize(entry.aesStrength));
  ReadExact(archive.Source(), dataStart, h.salt.data(), h.salt.size(), "an AES header");
  ReadExact(archive.Source(), dataStart + h.salt.size(), h.verifier.data(), 2, "an AES header");
  return h;
}

}  // namespace

// Entries without an AES strength match any password; for AES entries the keys are derived from
// the password and salt only to compare the verifier, without touching the data.
bool PasswordMatches(const ZipArchive& archive, const ZipEntry& entry, CryptoProvider& crypto,
                     std::string_view password) {
  RequireSupported(entry, &crypto);
  if (!entry.aesStrength) return true;
  AesHeader h = ReadAesHeader(archive, entry, EntryDataStart(archive, entry));
  return DeriveAesKeys(crypto, password, h.salt, entry.aesStrength).verifier == h.verifier;
}

// ---- entry data ---------------------------------------------------------------------------

EntryDecoder::EntryDecoder() : inflater_(std::make_unique<winlib::Inflater>()), in_(kChunk) {}
// Defined here, where winlib::Inflater is a complete type, as unique_ptr's deleter requires.
EntryDecoder::~EntryDecoder() = default;

// Folders produce nothing. For AES entries the salt and verifier are skipped and the MAC is
// excluded from left, so the loop reads only ciphertext; e.g. AES-256 with compressedSize 1028
// reads 1000 bytes starting 18 bytes into the data.
void EntryDecoder::Decode(const ZipArchive& archive, const ZipEntry& entry, ByteSink& out, CryptoProvider* crypto,
                          std::string_view password) {
  RequireSupported(entry, crypto);
  if (entry.folder) return;
  const uint64_t start = EntryDataStart(archive, entry);
  uint64_t offset = start, left = entry.compressedSize;

  std::unique_ptr<AesCtrStream> aes;
  if (entry.aesStrength) {
    AesHeader h = ReadAesHeader(archive, entry, start);
    AesKeys keys = DeriveAesKeys(*crypto, password, h.salt, entry.aesStrength);
    if (keys.verifier != h.verifier) Fail(kPkwCannotOpen, entry.rawName + ": wrong password");
    aes = std::make_unique<AesCtrStream>(*crypto, keys);
    offset += h.salt.size() + kAesVerifierSize;
    left -= AesOverhead(entry);
  }

  const bool deflated = entry.method == kMethodDeflate;
  if (deflated) inflater_->Reset();
  // Stored data has no end marker, so it counts as ended from the start.
  bool streamEnded = !deflated;
  uint64_t produced = 0;
  uint32_t crc = 0;
  // Every output byte passes here: refusing to go beyond entry.size bounds how far a deflate
  // stream can expand, and the running CRC and count are kept for the checks after the loop.
  auto emit = [&](const uint8_t* data, size_t n) {
    if (n > entry.size - produced) Fail(kPkwDamaged, entry.rawName + " unpacks to more than its recorded size");
    crc = Crc32(crc, data, n);
    out.Write(data, n);
    produced += n;
  };

  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, in_.size()));
    ReadExact(archive.Source(), offset, in_.data(), n, "the data of an entry");
    offset += n;
    left -= n;
    // Each chunk is decrypted in place, in file order, before it is inflated or emitted.
    if (aes) aes->Decrypt(in_.data(), n);
    if (!deflated) {
      emit(in_.data(), n);
      continue;
    }
    // A further chunk after Result::End means data trails the deflate stream.
    if (streamEnded) Fail(kPkwDamaged, entry.rawName + " has data after the end of its deflate stream");
    // The decoder stops when its buffer is full (NeedRoom): hand that out and go on.
    for (const uint8_t* next = in_.data();;) {
      // Run consumes what it can of next and n and leaves its output in Output(); NeedRoom means
      // it stopped because its output buffer filled, so the loop drains it and calls again, while
      // any other result moves on to the next read.
      const winlib::Inflater::Result rc = inflater_->Run(next, n);
      if (rc == winlib::Inflater::Result::Damaged)
        Fail(kPkwDamaged, entry.rawName + ": deflate data is damaged (" + inflater_->Error() + ")");
      emit(inflater_->Output(), inflater_->OutputSize());
      next += inflater_->Consumed();
      n -= inflater_->Consumed();
      if (rc == winlib::Inflater::Result::End) {
        streamEnded = true;
        if (n > 0) Fail(kPkwDamaged, entry.rawName + " has data after the end of its deflate stream");
      }
      if (rc != winlib::Inflater::Result::NeedRoom) break;
    }
  }
  // Reached when the packed bytes run out before the deflate stream's end marker.
  if (!streamEnded) Fail(kPkwDamaged, entry.rawName + ": deflate data ends early");
  if (produced != entry.size) Fail(kPkwDamaged, entry.rawName + " unpacks to less than its recorded size");

  // The stored MAC sits directly after the ciphertext, where offset stands after the loop.
  if (aes) {
    uint8_t stored[kAesMacSize];
    ReadExact(archive.Source(), offset, stored, sizeof stored, "an authentication code");
    auto mac = aes->Mac();
    if (std::memcmp(mac.data(), stored, sizeof stored) != 0)
      Fail(kPkwChecksum, entry.rawName + ": authentication code differs (damaged data)");
  }
  // AE-2 records no CRC: the authentication code stands in for it.
  if (!(aes && entry.aesVersion == 2) && crc != entry.crc)
    Fail(kPkwChecksum, entry.rawName + ": CRC differs (damaged data)");
}

}  // namespace pkwlib
