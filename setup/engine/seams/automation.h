#pragma once
// Late-bound automation: objects created by their ProgID and driven by member name (methods,
// property reads and writes, enumeration of a container), as the web server's administration
// objects are. The values are the few kinds those calls carry. Every failure raises
// AutomationError; the callers (statements/iis_admin.h) catch it themselves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "portable/runtime_error.h"

namespace pkw {

class IAutomationObject;
using AutomationObject = std::shared_ptr<IAutomationObject>;

// Empty, a Boolean, a 32-bit integer, an 8-bit text, an array of values or an object.
struct AutomationValue {
  using Array = std::vector<AutomationValue>;
  std::variant<std::monostate, bool, int32_t, std::string, Array, AutomationObject> value;

  AutomationValue() = default;
  AutomationValue(bool b) : value(b) {}
  AutomationValue(int32_t n) : value(n) {}
  AutomationValue(std::string s) : value(std::move(s)) {}
  AutomationValue(const char* s) : value(std::string(s)) {}
  AutomationValue(Array a) : value(std::move(a)) {}
  AutomationValue(AutomationObject o) : value(std::move(o)) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(value); }
};

// A call that failed: the system's result code and a description.
class AutomationError : public winlib::RuntimeError {
 public:
  AutomationError(int32_t code, const std::string& what) : RuntimeError(what), code_(code) {}
  int32_t code() const { return code_; }

 private:
  int32_t code_;
};

// The elements of a container, one at a time.
class IAutomationEnumerator {
 public:
  virtual ~IAutomationEnumerator() = default;
  // The next element; none after the last.
  virtual std::optional<AutomationValue> Next() = 0;
};

class IAutomationObject {
 public:
  virtual ~IAutomationObject() = default;
  // The method of that name with the arguments in order; its result (empty when it has none).
  virtual AutomationValue Invoke(std::string_view method, const AutomationValue::Array& args) = 0;
  virtual AutomationValue GetProperty(std::string_view name) = 0;
  virtual void PutProperty(std::string_view name, const AutomationValue& value) = 0;
  // The object's elements through its enumerator.
  virtual std::unique_ptr<IAutomationEnumerator> Enumerate() = 0;
};

class IAutomation {
 public:
  virtual ~IAutomation() = default;
  // A new object of the class registered under the ProgID (in-process or local server).
  virtual AutomationObject CreateObject(std::string_view progId) = 0;
};

// The object a value holds; AutomationError when it holds none.
inline AutomationObject AsObject(const AutomationValue& v) {
  if (const auto* o = std::get_if<AutomationObject>(&v.value); o && *o) return *o;
  throw AutomationError(-1, "not an object");
}

// A value as text: a text as it is, an integer in decimal, a Boolean as "True" or "False",
// empty as ''; AutomationError for an array or an object.
inline std::string AsText(const AutomationValue& v) {
  if (const auto* s = std::get_if<std::string>(&v.value)) return *s;
  if (const auto* n = std::get_if<int32_t>(&v.value)) return std::to_string(*n);
  if (const auto* b = std::get_if<bool>(&v.value)) return *b ? "True" : "False";
  if (v.IsEmpty()) return std::string();
  throw AutomationError(-1, "not a text");
}

// The array a value holds; empty holds none. AutomationError for anything else.
inline AutomationValue::Array AsArray(const AutomationValue& v) {
  if (const auto* a = std::get_if<AutomationValue::Array>(&v.value)) return *a;
  if (v.IsEmpty()) return {};
  throw AutomationError(-1, "not an array");
}

}  // namespace pkw
