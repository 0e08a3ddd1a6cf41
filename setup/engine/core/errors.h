#pragma once
// Errors the engine raises, named after the class library's exception classes so that a
// statement boundary can show the message text unchanged.
#include <string>

#include "portable/runtime_error.h"

namespace pkw {

class Exception : public winlib::RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

// A text that is not what was asked for ("'x' is not a valid integer value", assign errors).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A refused change of a collection.
class ENotSupportedException : public Exception {
 public:
  using Exception::Exception;
};

class EArgumentOutOfRangeException : public Exception {
 public:
  using Exception::Exception;
};

// A stream that ends before the data it announces.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// A script that cannot run as built.
class EScriptError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace pkw
