#pragma once
// Writing ZIP archives: stored or deflated entries, optionally WinZip AES-256 (AE-2)
// encrypted, with ZIP64 records where sizes, offsets or the entry count need them. Names are
// written as given (UTF-8, flagged when not ASCII) and not checked: the packer checks its
// own, and tests need to write unsafe ones.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "byte_io.h"
#include "zip_crypto.h"

namespace pkwlib {

struct ZipEntryOptions {
  bool deflate = true;
  int level = 6;                   // zlib level 1-9 when deflating
  uint64_t modifiedUtc = 0;        // FILETIME; 0 writes 1980-01-01
  uint32_t windowsAttributes = 0;  // read-only, hidden, system, archive
};

class ZipWriter {
 public:
  explicit ZipWriter(SeekableSink& sink);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Entries added from now on are AES-256 encrypted with this password (empty: none).
  void SetPassword(CryptoProvider* crypto, std::string password);
  // Write ZIP64 fields and end records even where the classic ones would do.
  void SetForceZip64(bool force) { forceZip64_ = force; }

  void AddFolder(std::string_view name, uint64_t modifiedUtc = 0);
  void AddFile(std::string_view name, ByteSource& data, const ZipEntryOptions& options = {});
  void AddFile(std::string_view name, std::string_view data, const ZipEntryOptions& options = {});
  // Writes the central directory and the end records; nothing may be added afterwards.
  void Finish(std::string_view comment = {});

 private:
  struct Central;
  void AddEntry(std::string_view name, ByteSource* data, bool folder, const ZipEntryOptions& options);

  SeekableSink& sink_;
  CryptoProvider* crypto_ = nullptr;
  std::string password_;
  bool forceZip64_ = false;
  bool finished_ = false;
  std::vector<Central> entries_;
  std::vector<uint8_t> in_, out_;
};

// DOS date and time of a FILETIME in local time, clamped to 1980-2107.
void FileTimeToDosTime(uint64_t fileTime, uint16_t& dosDate, uint16_t& dosTime);

}  // namespace pkwlib
