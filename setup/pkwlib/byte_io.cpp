/*
 * Implements the byte source and sink interfaces over memory and over a C runtime file.
 * MemorySource reads from a borrowed span. MemorySink grows a vector as writes land at its
 * position, which Seek can move back to fill in earlier bytes. StdioFile plays both roles on one
 * FILE stream, keeping its own logical write position apart from where the runtime stands, and
 * seeks only when the two differ or when it switches between reading and writing.
 */
#include "byte_io.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pkwlib {

size_t MemorySource::ReadAt(uint64_t offset, void* buffer, size_t n) {
  if (offset >= bytes_.size()) return 0;
  // Clamps to the bytes left: with 10 bytes, offset 8 and n 5 give a count of 2.
  size_t count = static_cast<size_t>(std::min<uint64_t>(n, bytes_.size() - offset));
  if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
  return count;
}

void MemorySink::Write(const void* data, size_t n) {
  if (n == 0) return;  // data may be null then
  // Grows the vector only when the write passes its end; a Seek past the end followed by a write
  // leaves zero bytes in the gap, because resize value-initialises them.
  if (position_ + n > bytes_.size()) bytes_.resize(static_cast<size_t>(position_ + n));
  std::memcpy(bytes_.data() + position_, data, n);
  position_ += n;
}

namespace {

std::FILE* OpenStdio(const std::filesystem::path& path, bool write) {
#if defined(_WIN32)
  return _wfopen(path.c_str(), write ? L"w+b" : L"rb");
#else
  return std::fopen(path.c_str(), write ? "w+b" : "rb");
#endif
}

int SeekStdio(std::FILE* f, uint64_t position) {
#if defined(_WIN32)
  return _fseeki64(f, static_cast<int64_t>(position), SEEK_SET);
#else
  return fseeko(f, static_cast<off_t>(position), SEEK_SET);
#endif
}

}  // namespace

StdioFile::StdioFile(const std::filesystem::path& path, Mode mode) : name_(path.string()) {
  file_.reset(OpenStdio(path, mode == Mode::Create));
  if (!file_) throw std::runtime_error("cannot open " + name_);
  if (mode == Mode::Read) {
    std::error_code ec;
    // Only a file opened for reading takes its size from the file system; a created file starts at
    // 0 and grows with each Write.
    size_ = std::filesystem::file_size(path, ec);
    if (ec) throw std::runtime_error("cannot read the size of " + name_);
  }
}

void StdioFile::SeekTo(uint64_t position) {
  if (filePosition_ == position) return;
  if (SeekStdio(file_.get(), position) != 0) throw std::runtime_error("cannot seek in " + name_);
  filePosition_ = position;
}

size_t StdioFile::ReadAt(uint64_t offset, void* buffer, size_t n) {
  if (offset >= size_) return 0;
  if (lastWrite_) filePosition_ = UINT64_MAX;  // stdio wants a seek between writing and reading
  lastWrite_ = false;
  SeekTo(offset);
  size_t got = std::fread(buffer, 1, n, file_.get());
  if (got < n && std::ferror(file_.get())) throw std::runtime_error("cannot read " + name_);
  filePosition_ += got;
  return got;
}

void StdioFile::Write(const void* data, size_t n) {
  // Forces a real seek when the previous call was a read, since stdio needs a positioning call
  // between reading and writing; consecutive writes at the same place then skip it.
  if (!lastWrite_) filePosition_ = UINT64_MAX;
  lastWrite_ = true;
  SeekTo(position_);
  if (std::fwrite(data, 1, n, file_.get()) != n) throw std::runtime_error("cannot write " + name_);
  position_ += n;
  filePosition_ = position_;
  // Keeps Size and ReadAt's end check in step with what was written, so a created file can be read
  // back.
  size_ = std::max(size_, position_);
}

void StdioFile::Seek(uint64_t position) { position_ = position; }

void StdioFile::Close() {
  if (!winlib::CloseChecked(file_)) throw std::runtime_error("cannot write " + name_);
}

}  // namespace pkwlib
