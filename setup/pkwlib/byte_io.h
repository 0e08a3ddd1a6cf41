#pragma once
// Where archive bytes come from and go to. The reader needs random access to the archive; the
// writer needs to go back and fill in a header once an entry's sizes are known.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "portable/stdio_file.h"

namespace pkwlib {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads up to n bytes at offset; fewer only at the end of the data. Throws on a read error.
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const void* data, size_t n) = 0;
};

// A sink the writer can rewind into: Position is where the next Write lands.
class SeekableSink : public ByteSink {
 public:
  virtual uint64_t Position() const = 0;
  virtual void Seek(uint64_t position) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override;

 private:
  std::span<const uint8_t> bytes_;
};

class MemorySink : public SeekableSink {
 public:
  void Write(const void* data, size_t n) override;
  uint64_t Position() const override { return position_; }
  void Seek(uint64_t position) override { position_ = position; }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

// Discards what it is given; counts it.
class NullSink : public ByteSink {
 public:
  void Write(const void*, size_t n) override { count_ += n; }
  uint64_t Count() const { return count_; }

 private:
  uint64_t count_ = 0;
};

// A file through the C runtime, for the packer and the tests (the library itself uses Win32
// handles). Throws std::runtime_error when the file cannot be opened.
class StdioFile : public ByteSource, public SeekableSink {
 public:
  enum class Mode { Read, Create };
  StdioFile(const std::filesystem::path& path, Mode mode);

  uint64_t Size() const override { return size_; }
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override;
  void Write(const void* data, size_t n) override;
  uint64_t Position() const override { return position_; }
  void Seek(uint64_t position) override;
  // Flushes and closes; throws when the last writes failed.
  void Close();

 private:
  void SeekTo(uint64_t position);

  winlib::unique_stdio file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  uint64_t filePosition_ = UINT64_MAX;  // where the C runtime stands, to skip needless seeks
  bool lastWrite_ = false;
  std::string name_;
};

// ---- little-endian fields ------------------------------------------------------------------

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// Appends little-endian fields to a byte vector (headers are built in memory, then written).
class LeWriter {
 public:
  explicit LeWriter(std::vector<uint8_t>& out) : out_(out) {}
  LeWriter& U8(uint8_t v) {
    out_.push_back(v);
    return *this;
  }
  LeWriter& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
  LeWriter& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
  LeWriter& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
  LeWriter& Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
    return *this;
  }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace pkwlib
