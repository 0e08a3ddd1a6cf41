#pragma once
// The error a language or translation file raises when it cannot be read.
#include "core/errors.h"

namespace pkw {

class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace pkw
