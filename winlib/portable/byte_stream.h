#pragma once
// The class library's byte streams: a memory stream and a file stream over the C runtime.
// Deliberately not iostreams, which would pull the whole locale machinery into the setup stub.
#include <cstddef>
#include <string>
#include <string_view>

#include "portable/stdio_file.h"

namespace winlib {

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to n bytes; answers how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t n) = 0;
  // Writes all n bytes or throws "Stream write error".
  virtual void Write(const void* buffer, size_t n) = 0;
  // The rest of the stream from the current position.
  std::string ReadRest();
};

class TMemoryStream final : public TStream {
 public:
  explicit TMemoryStream(std::string data = {}) : data_(std::move(data)) {}
  size_t Read(void* buffer, size_t n) override;
  void Write(const void* buffer, size_t n) override;
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  size_t pos_ = 0;
};

class TFileStream final : public TStream {
 public:
  enum class Mode { Read, Create };
  // Throws "Cannot open file "<name>"" or "Cannot create file "<name>"".
  TFileStream(const std::string& fileName, Mode mode);
  size_t Read(void* buffer, size_t n) override;
  void Write(const void* buffer, size_t n) override;
  // Flushes and closes; throws "Stream write error" when the data did not reach the file.
  void Close();

 private:
  unique_stdio file_;
};

}  // namespace winlib
