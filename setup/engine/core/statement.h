#pragma once
// One statement of the install script, as the setup program's overlay gives it.
#include <string>
#include <vector>

namespace pkw {

struct Statement {
  std::string command;  // the command name, matched exactly
  std::string id;       // {GUID}, upper-case hexadecimal
  bool disabled = false;
  std::string media;  // web media block folder, or ''
  // Parameter lines, parameter 1 first, raw (references not yet replaced).
  std::vector<std::string> params;

  // Parameter n (from 1); '' past the statement's own lines.
  const std::string& Param(int n) const {
    static const std::string kNone;
    return n >= 1 && n <= static_cast<int>(params.size()) ? params[static_cast<size_t>(n - 1)] : kNone;
  }
};

}  // namespace pkw
