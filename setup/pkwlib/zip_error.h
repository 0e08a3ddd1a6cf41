#pragma once
// Failures of the ZIP reader and writer carry the library's error code, so the exports can
// hand them on unchanged, and a short English text for tools and tests.
#include <stdexcept>
#include <string>

#include "pkw_api.h"

namespace pkwlib {

class ZipError : public std::runtime_error {
 public:
  ZipError(PkwError code, const std::string& what) : std::runtime_error(what), code_(code) {}
  PkwError code() const noexcept { return code_; }

 private:
  PkwError code_;
};

[[noreturn]] inline void Fail(PkwError code, const std::string& what) { throw ZipError(code, what); }

}  // namespace pkwlib
