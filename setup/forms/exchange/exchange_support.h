#pragma once
// What the data exchange's files share (filling and detaching, the handlers, the refreshes):
// the designer component the runtime skips, integers and folder parts as the page
// reads them, feature nodes from the component model, and the busy flag held for a scope.
#include <cstdint>
#include <string>
#include <string_view>

#include "forms/model/form_model.h"
#include "install/components.h"

namespace pkw::forms {

inline constexpr std::string_view kFormDesigner = "cmpFormDesigner";

// A whole decimal integer, with an optional leading "+".
bool ParseInt(std::string_view text, int64_t& out);
// The folder of a path, with its trailing backslash; '' when it names none.
std::string FolderPart(std::string_view path);
TreeNode FromFeature(const FeatureNode& f);

// Sets busy for a scope and puts the previous value back.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = previous_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace pkw::forms
