#pragma once
// The base of the class library's and the setup's own errors: a message in the program's
// string type and what() to read it. Not std::runtime_error: that one keeps its message in the
// C++ runtime's second, copy-on-write string type, whose whole implementation would come into
// every program that throws one.
#include <exception>
#include <string>
#include <utility>

namespace winlib {

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

}  // namespace winlib
