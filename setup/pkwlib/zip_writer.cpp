/*
 * Writes a ZIP archive to a seekable sink one entry at a time, then the central directory and end
 * records in Finish. AddEntry writes a local header with zero CRC and sizes, streams the data
 * through raw deflate (zlib) and, when a password is set, WinZip AES-256, then seeks back to patch
 * CRC and sizes and returns to the end. A Central record kept per entry feeds Finish, which adds
 * ZIP64 records when counts, sizes or offsets need them and can run once; later AddEntry calls
 * throw. SetPassword affects only entries added after it.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "crc32.h"
#include "winzip_aes.h"
#include "zip_error.h"
#include "zip_format.h"
#include "zip_reader.h"

namespace pkwlib {

using namespace zipfmt;

namespace {

// Size of each of the input and output buffers, allocated on the first entry.
constexpr size_t kChunk = 256 * 1024;
constexpr uint8_t kWriteStrength = 3;  // AES-256
// Above this an entry gets ZIP64 sizes in its local header before its packed size is known:
// deflate can grow incompressible data a little.
constexpr uint64_t kZip64LocalThreshold = 0xF0000000ULL;

// Names with any byte of 0x80 or above get the UTF-8 flag; pure ASCII names need none.
bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Converts to local time and packs DOS fields. A zero FILETIME, a failed conversion or a year
// before 1980 gives 1980-01-01 00:00; years past 80 + 127 (the 7-bit year field) clamp to the last
// DOS second. E.g. tm_year 100, tm_mon 5, tm_mday 7 pack to (20 << 9) | (6 << 5) | 7, and seconds
// round down to even.
void FileTimeToDosTime(uint64_t fileTime, uint16_t& dosDate, uint16_t& dosTime) {
  std::time_t t = static_cast<std::time_t>(FileTimeToUnixTime(fileTime));
  std::tm tm{};
#if defined(_WIN32)
  bool ok = fileTime != 0 && localtime_s(&tm, &t) == 0;
#else
  bool ok = fileTime != 0 && localtime_r(&t, &tm) != nullptr;
#endif
  if (!ok || tm.tm_year < 80) {
    dosDate = (1 << 5) | 1;  // 1980-01-01 00:00
    dosTime = 0;
    return;
  }
  if (tm.tm_year > 80 + 127)
    tm = {.tm_sec = 58, .tm_min = 59, .tm_hour = 23, .tm_mday = 31, .tm_mon = 11, .tm_year = 207};
  dosDate = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  dosTime = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

// What Finish needs per entry for its central record; extra holds the time and AES fields already
// written into the local header, while the ZIP64 field is rebuilt in Finish.
struct ZipWriter::Central {
  std::string name;
  uint16_t flags = 0, method = 0, dosTime = 0, dosDate = 0;
  uint32_t crc = 0, attributes = 0;
  uint64_t compressedSize = 0, size = 0, offset = 0;
  std::vector<uint8_t> extra;  // fields other than ZIP64
};

ZipWriter::ZipWriter(SeekableSink& sink) : sink_(sink) {}
ZipWriter::~ZipWriter() = default;

// An empty password turns encryption off for later entries; a provider is required only when a
// password is set.
void ZipWriter::SetPassword(CryptoProvider* crypto, std::string password) {
  if (!password.empty() && !crypto) throw std::logic_error("encryption needs a crypto provider");
  crypto_ = crypto;
  password_ = std::move(password);
}

void ZipWriter::AddFolder(std::string_view name, uint64_t modifiedUtc) {
  std::string folder(name);
  // Folder names always end in '/', and AddEntry writes them as empty, stored, unencrypted
  // entries.
  if (folder.empty() || folder.back() != '/') folder += '/';
  ZipEntryOptions options;
  options.deflate = false;
  options.modifiedUtc = modifiedUtc;
  options.windowsAttributes = 0x10;
  AddEntry(folder, nullptr, true, options);
}

void ZipWriter::AddFile(std::string_view name, ByteSource& data, const ZipEntryOptions& options) {
  AddEntry(name, &data, false, options);
}

void ZipWriter::AddFile(std::string_view name, std::string_view data, const ZipEntryOptions& options) {
  // Wraps the string as a ByteSource for the duration of this call.
  MemorySource source({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  AddEntry(name, &source, false, options);
}

void ZipWriter::AddEntry(std::string_view name, ByteSource* data, bool folder, const ZipEntryOptions& options) {
  if (finished_) throw std::logic_error("archive already finished");
  // The name length must fit the 16-bit length field of both headers.
  if (name.size() > kMax16) throw std::invalid_argument("entry name too long");
  if (in_.empty()) in_.resize(kChunk), out_.resize(kChunk);

  Central c;
  c.name = name;
  c.size = data ? data->Size() : 0;
  // The sink position before the local header is the entry's offset and the base for patching the
  // header later.
  c.offset = sink_.Position();
  c.attributes = options.windowsAttributes;
  const bool encrypt = !folder && !password_.empty();
  const uint16_t method = options.deflate && !folder ? kMethodDeflate : kMethodStored;
  // Encrypted entries carry method 99 in the headers; the real method goes into the AES field.
  c.method = encrypt ? kMethodAes : method;
  c.flags = static_cast<uint16_t>((encrypt ? kFlagEncrypted : 0) | (IsAscii(name) ? 0 : kFlagUtf8));
  FileTimeToDosTime(options.modifiedUtc, c.dosDate, c.dosTime);
  // The Unix time field is added only for non-zero times that fit signed 32 bits.
  if (options.modifiedUtc != 0) {
    int64_t unixTime = FileTimeToUnixTime(options.modifiedUtc);
    if (unixTime >= INT32_MIN && unixTime <= INT32_MAX)
      LeWriter(c.extra).U16(kExtraUnixTime).U16(5).U8(1).U32(static_cast<uint32_t>(unixTime));
  }
  // AES field of 7 bytes: version 2, vendor, strength 3, real method; version 2 is why the CRC is
  // written as 0.
  if (encrypt) LeWriter(c.extra).U16(kExtraAes).U16(7).U16(2).U16(0x4541).U8(kWriteStrength).U16(method);

  // Local header with placeholders for CRC and sizes, filled in once the data is written.
  const bool zip64Local = forceZip64_ || c.size >= kZip64LocalThreshold;
  std::vector<uint8_t> local;
  LeWriter lw(local);
  lw.U32(kLocalHeaderSig).U16(encrypt ? kVersionAes : zip64Local ? kVersionZip64 : kVersionDefault);
  lw.U16(c.flags).U16(c.method).U16(c.dosTime).U16(c.dosDate).U32(0).U32(0).U32(0);
  lw.U16(static_cast<uint16_t>(name.size())).U16(static_cast<uint16_t>((zip64Local ? 20 : 0) + c.extra.size()));
  lw.Bytes(name.data(), name.size());
  // Where the two ZIP64 values sit in the local header: past the field's 4-byte id and length.
  const size_t zip64FieldAt = local.size() + 4;
  if (zip64Local) lw.U16(kExtraZip64).U16(16).U64(0).U64(0);
  lw.Bytes(c.extra.data(), c.extra.size());
  sink_.Write(local.data(), local.size());

  std::unique_ptr<AesCtrStream> aes;
  if (encrypt) {
    std::vector<uint8_t> salt(AesSaltSize(kWriteStrength));
    // A fresh random salt per entry; salt and verifier precede the ciphertext and count toward the
    // packed size.
    crypto_->Random(salt);
    AesKeys keys = DeriveAesKeys(*crypto_, password_, salt, kWriteStrength);
    sink_.Write(salt.data(), salt.size());
    sink_.Write(keys.verifier.data(), keys.verifier.size());
    c.compressedSize += salt.size() + keys.verifier.size();
    aes = std::make_unique<AesCtrStream>(*crypto_, keys);
  }
  // Every packed byte is encrypted when encrypting, written and counted here.
  auto put = [&](uint8_t* bytes, size_t n) {
    if (aes) aes->Encrypt(bytes, n);
    sink_.Write(bytes, n);
    c.compressedSize += n;
  };

  z_stream z{};
  // Calls deflateEnd on every exit once init has succeeded, including exceptions from the source
  // or sink.
  struct DeflateEnd {
    z_stream* z;
    ~DeflateEnd() {
      if (z) deflateEnd(z);
    }
  } end{nullptr};
  if (method == kMethodDeflate) {
    // Negative window bits make zlib write raw deflate with no zlib header or checksum; the level
    // is clamped to 1-9.
    if (deflateInit2(&z, std::clamp(options.level, 1, 9), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
    end.z = &z;
  }
  uint32_t crc = 0;
  uint64_t at = 0;
  // The do-while runs at least once, so an empty file still gets a finished deflate stream; each
  // pass reads at most a chunk, bounded by the bytes still expected.
  do {
    size_t n =
        data ? data->ReadAt(at, in_.data(), static_cast<size_t>(std::min<uint64_t>(in_.size(), c.size - at))) : 0;
    // A read of zero bytes before size bytes have arrived fails; the size measured up front is
    // what gets recorded.
    if (at + n < c.size && n == 0) throw std::runtime_error("input of " + c.name + " ended early");
    at += n;
    crc = Crc32(crc, in_.data(), n);
    if (method == kMethodStored) {
      put(in_.data(), n);
      continue;
    }
    // Z_FINISH goes with the last chunk; the inner loop drains output while deflate fills the
    // buffer and, when finishing, until Z_STREAM_END.
    const int flush = at == c.size ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = in_.data();
    z.avail_in = static_cast<uInt>(n);
    int rc;
    do {
      z.next_out = out_.data();
      z.avail_out = static_cast<uInt>(out_.size());
      rc = deflate(&z, flush);
      put(out_.data(), out_.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  } while (at < c.size);

  if (aes) {
    auto mac = aes->Mac();
    sink_.Write(mac.data(), mac.size());
    c.compressedSize += mac.size();
  }
  c.crc = encrypt ? 0 : static_cast<uint32_t>(crc);  // AE-2: the authentication code replaces the CRC
  // Without a ZIP64 local field the 32-bit sizes have no room for a packed size at or above 4 GiB,
  // so the entry fails instead.
  if (!zip64Local && c.compressedSize >= kMax32) throw std::runtime_error(c.name + " grew past 4 GiB when packed");

  const uint64_t after = sink_.Position();
  std::vector<uint8_t> sizes;
  LeWriter(sizes)
      .U32(c.crc)
      .U32(zip64Local ? kMax32 : static_cast<uint32_t>(c.compressedSize))
      .U32(zip64Local ? kMax32 : static_cast<uint32_t>(c.size));
  // Offset 14 of the local header holds CRC, packed and unpacked size; with ZIP64 the latter two
  // read all ones and the real values go into the ZIP64 field.
  sink_.Seek(c.offset + 14);
  sink_.Write(sizes.data(), sizes.size());
  if (zip64Local) {
    std::vector<uint8_t> z64;
    LeWriter(z64).U64(c.size).U64(c.compressedSize);
    sink_.Seek(c.offset + zip64FieldAt);
    sink_.Write(z64.data(), z64.size());
  }
  // Back to the end, so the next entry or Finish appends.
  sink_.Seek(after);
  entries_.push_back(std::move(c));
}

// finished_ is set before anything can throw, so a second call does nothing and AddEntry refuses
// further entries.
void ZipWriter::Finish(std::string_view comment) {
  if (finished_) return;
  finished_ = true;
  if (comment.size() > kMaxCommentSize) throw std::invalid_argument("archive comment too long");
  const uint64_t cdOffset = sink_.Position();
  std::vector<uint8_t> cd;
  for (const Central& c : entries_) {
    // Each value moves into the ZIP64 field only when it does not fit, in the order size, packed
    // size, offset that ReadExtraFields expects; forceZip64_ puts all three there.
    const bool bigSize = forceZip64_ || c.size >= kMax32, bigPacked = forceZip64_ || c.compressedSize >= kMax32;
    const bool bigOffset = forceZip64_ || c.offset >= kMax32;
    std::vector<uint8_t> zip64;
    if (bigSize || bigPacked || bigOffset) {
      LeWriter z(zip64);
      z.U16(kExtraZip64).U16(static_cast<uint16_t>(8 * (bigSize + bigPacked + bigOffset)));
      if (bigSize) z.U64(c.size);
      if (bigPacked) z.U64(c.compressedSize);
      if (bigOffset) z.U64(c.offset);
    }
    const uint16_t needed = c.method == kMethodAes ? kVersionAes : zip64.empty() ? kVersionDefault : kVersionZip64;
    LeWriter w(cd);
    w.U32(kCentralHeaderSig).U16(kHostMsDos << 8 | 63).U16(needed).U16(c.flags).U16(c.method);
    w.U16(c.dosTime).U16(c.dosDate).U32(c.crc);
    w.U32(bigPacked ? kMax32 : static_cast<uint32_t>(c.compressedSize))
        .U32(bigSize ? kMax32 : static_cast<uint32_t>(c.size));
    w.U16(static_cast<uint16_t>(c.name.size())).U16(static_cast<uint16_t>(zip64.size() + c.extra.size())).U16(0);
    w.U16(0).U16(0).U32(c.attributes).U32(bigOffset ? kMax32 : static_cast<uint32_t>(c.offset));
    w.Bytes(c.name.data(), c.name.size()).Bytes(zip64.data(), zip64.size()).Bytes(c.extra.data(), c.extra.size());
  }
  sink_.Write(cd.data(), cd.size());
  const uint64_t cdSize = cd.size(), count = entries_.size();
  // ZIP64 end records are written when the count reaches 0xFFFF or the directory size or offset
  // reaches 4 GiB; the classic record then holds all ones.
  const bool zip64End = forceZip64_ || count >= kMax16 || cdSize >= kMax32 || cdOffset >= kMax32;

  std::vector<uint8_t> tail;
  LeWriter t(tail);
  if (zip64End) {
    // The locator points to the ZIP64 end record right before it, on disk 0 of 1 disk.
    const uint64_t recordAt = sink_.Position();
    t.U32(kZip64EndSig).U64(kZip64EndSize - 12).U16(kHostMsDos << 8 | 63).U16(kVersionZip64).U32(0).U32(0);
    t.U64(count).U64(count).U64(cdSize).U64(cdOffset);
    t.U32(kZip64LocatorSig).U32(0).U64(recordAt).U32(1);
  }
  const uint16_t count16 = zip64End ? kMax16 : static_cast<uint16_t>(count);
  // Both disk numbers are 0, and entries on this disk equal the total.
  t.U32(kEndSig).U16(0).U16(0).U16(count16).U16(count16);
  t.U32(zip64End ? kMax32 : static_cast<uint32_t>(cdSize)).U32(zip64End ? kMax32 : static_cast<uint32_t>(cdOffset));
  t.U16(static_cast<uint16_t>(comment.size())).Bytes(comment.data(), comment.size());
  sink_.Write(tail.data(), tail.size());
}

}  // namespace pkwlib
