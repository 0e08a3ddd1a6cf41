#pragma once
// Failures of the ZIP reader and writer carry the library's error code, so the exports can
// hand them on unchanged, and a short English text for tools and tests.
// Not a std::runtime_error: its message is the runtime's second (copy-on-write) string type,
// which would bring that whole implementation into pkw.lib.
#include <exception>
#include <string>
#include <utility>

#include "pkw_api.h"

namespace pkwlib {

class ZipError : public std::exception {
 public:
  ZipError(PkwError code, std::string what) : what_(std::move(what)), code_(code) {}
  PkwError code() const noexcept { return code_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
  PkwError code_;
};

[[noreturn]] inline void Fail(PkwError code, const std::string& what) { throw ZipError(code, what); }

}  // namespace pkwlib
