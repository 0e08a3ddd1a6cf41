#pragma once
// Reading ZIP archives: the central directory (with ZIP64 and data prepended to the archive)
// into entries, and an entry's data (stored or deflated, optionally WinZip AES encrypted) into
// a sink, checking sizes, CRC and authentication code on the way.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_io.h"
#include "zip_crypto.h"

namespace winlib {
class Inflater;
}

namespace pkwlib {

struct ZipEntry {
  std::string rawName;  // as stored
  std::string name;     // UTF-8
  bool folder = false;
  uint16_t versionMadeBy = 0;
  uint16_t flags = 0;
  uint16_t headerMethod = 0;  // as in the headers (99 for AES)
  uint16_t method = 0;        // compression of the data itself
  uint32_t crc = 0;
  uint64_t compressedSize = 0;  // everything between local header and the next record
  uint64_t size = 0;
  uint64_t localHeaderOffset = 0;  // from the start of the source
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint64_t modifiedUtc = 0;  // FILETIME, from an NTFS or Unix time field, else the DOS time as local time
  uint32_t externalAttributes = 0;
  uint32_t windowsAttributes = 0;
  bool encrypted = false;
  uint8_t aesStrength = 0;            // 1-3 (AES-128/192/256) for WinZip AES entries
  uint16_t aesVersion = 0;            // 1 (CRC kept) or 2 (CRC 0)
  const char* unsupported = nullptr;  // why this entry cannot be unpacked, when it cannot
};

struct ZipOpenOptions {
  // Turns a name stored without the UTF-8 flag into UTF-8 (code page 437 by default).
  std::string (*decodeLegacyName)(std::string_view raw) = nullptr;
};

class ZipArchive {
 public:
  // Reads the central directory. Throws ZipError: kPkwCannotOpen when the source holds no ZIP
  // end record or spans disks, kPkwDamaged when the directory is inconsistent, kPkwReadFailed
  // when the source fails.
  explicit ZipArchive(ByteSource& source, const ZipOpenOptions& options = {});

  const std::vector<ZipEntry>& Entries() const { return entries_; }
  ByteSource& Source() const { return source_; }
  // Entry data ends before this offset (the central directory).
  uint64_t DataLimit() const { return dataLimit_; }
  const std::string& Comment() const { return comment_; }

 private:
  void ReadDirectory(const ZipOpenOptions& options);
  void CheckLayout();

  ByteSource& source_;
  std::vector<ZipEntry> entries_;
  uint64_t dataLimit_ = 0;
  std::string comment_;
};

// Throws kPkwCannotOpen naming the entry when it cannot be unpacked by this library.
void RequireSupported(const ZipEntry& entry, const CryptoProvider* crypto);

// Reads the entry's local header; answers where its data starts. Throws kPkwDamaged when the
// header disagrees with the central directory.
uint64_t EntryDataStart(const ZipArchive& archive, const ZipEntry& entry);

// The WinZip AES password verifier of an encrypted entry matches this password.
bool PasswordMatches(const ZipArchive& archive, const ZipEntry& entry, CryptoProvider& crypto,
                     std::string_view password);

// Unpacks entries one after another, keeping its buffers and inflate state between them.
class EntryDecoder {
 public:
  EntryDecoder();
  ~EntryDecoder();
  EntryDecoder(const EntryDecoder&) = delete;
  EntryDecoder& operator=(const EntryDecoder&) = delete;

  // Writes the entry's data to out. Throws ZipError: kPkwCannotOpen for an unsupported entry
  // or a wrong password, kPkwDamaged when the data is short or does not decode to the recorded
  // size, kPkwChecksum when the CRC or authentication code differs. What was written before a
  // failure is the caller's to discard.
  void Decode(const ZipArchive& archive, const ZipEntry& entry, ByteSink& out, CryptoProvider* crypto,
              std::string_view password);

 private:
  std::unique_ptr<winlib::Inflater> inflater_;
  std::vector<uint8_t> in_;
};

// FILETIME of a DOS date and time taken as local time.
uint64_t DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime);
// FILETIME <-> seconds since 1970 UTC.
uint64_t UnixTimeToFileTime(int64_t seconds);
int64_t FileTimeToUnixTime(uint64_t fileTime);

}  // namespace pkwlib
