/*
 * Byte streams behind one Read/Write interface: a memory stream keeps a string and a read/write
 * position, and a file stream wraps a C runtime file. Write failures raise the same "Stream write
 * error".
 */
#include "portable/byte_stream.h"
#include "portable/runtime_error.h"

#include <cstring>

namespace winlib {

namespace {
[[noreturn]] void WriteError() { throw RuntimeError("Stream write error"); }
}  // namespace

std::string TStream::ReadRest() {
  std::string out;
  char buf[16384];
  // Reads 16 KiB pieces until Read answers 0.
  for (size_t n; (n = Read(buf, sizeof buf)) > 0;) out.append(buf, n);
  return out;
}

size_t TMemoryStream::Read(void* buffer, size_t n) {
  // pos_ never passes data_.size(), because Write grows the string to pos_ + n, so at the end take
  // is 0.
  size_t take = std::min(n, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, take);
  pos_ += take;
  return take;
}

void TMemoryStream::Write(const void* buffer, size_t n) {
  const char* p = static_cast<const char*>(buffer);
  if (pos_ == data_.size()) {
    data_.append(p, n);
  } else {
    // Writing before the end overwrites bytes there and lengthens the string only by what passes
    // the end.
    if (data_.size() < pos_ + n) data_.resize(pos_ + n);
    std::memcpy(data_.data() + pos_, p, n);
  }
  pos_ += n;
}

TFileStream::TFileStream(const std::string& fileName, Mode mode) {
  file_.reset(std::fopen(fileName.c_str(), mode == Mode::Read ? "rb" : "wb"));
  if (!file_)
    throw RuntimeError((mode == Mode::Read ? "Cannot open file \"" : "Cannot create file \"") + fileName + "\"");
}

// A stream without a file reads as already at its end.
size_t TFileStream::Read(void* buffer, size_t n) { return file_ ? std::fread(buffer, 1, n, file_.get()) : 0; }

void TFileStream::Write(const void* buffer, size_t n) {
  if (!file_ || std::fwrite(buffer, 1, n, file_.get()) != n) WriteError();
}

void TFileStream::Close() {
  if (!CloseChecked(file_)) WriteError();
}

}  // namespace winlib
