#pragma once
// The designer file of a wizard page: the class library's component stream ("TPF0"), in its
// binary form (with or without the 16-bit resource header its form resources carry) or in its
// text form ("object Name: TClass ... end"). Read into a tree of objects with their raw
// property values; written back as binary. Outside input: every length is checked against
// what is left, nesting is bounded, and a malformed file raises FormStreamError naming the
// file and the byte offset.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portable/runtime_error.h"

namespace pkw::forms {

// The stream's value tags, with their numbers in the binary form.
enum class ValueType : uint8_t {
  Null = 0,
  List = 1,
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  Extended = 5,
  String = 6,
  Ident = 7,
  False = 8,
  True = 9,
  Binary = 10,
  Set = 11,
  LString = 12,
  Nil = 13,
  Collection = 14,
  Single = 15,
  Currency = 16,
  Date = 17,
  WString = 18,
  Int64 = 19,
  Utf8String = 20,
  Double = 21,
};

struct FormValue;

// One item of a collection property: its properties, with an optional order index.
struct CollectionItem {
  bool hasIndex = false;
  int64_t index = 0;
  std::vector<std::pair<std::string, FormValue>> properties;
};

struct FormValue {
  ValueType type = ValueType::Null;
  int64_t integer = 0;                // Int8..Int64; Currency in ten-thousandths
  double real = 0;                    // Extended, Single, Currency, Date, Double
  std::string text;                   // String, LString, Ident, Binary; WString/Utf8String as ANSI bytes
  std::vector<std::string> set;       // Set
  std::vector<FormValue> list;        // List
  std::vector<CollectionItem> items;  // Collection

  bool IsInteger() const;
  bool IsText() const;  // String, LString, WString, Utf8String
};

struct FormProperty {
  std::string name;
  FormValue value;
  size_t offset = 0;  // where its name starts in the file
};

struct FormObject {
  std::string className;
  std::string name;
  bool inherited = false;
  bool isInline = false;
  bool hasChildPos = false;
  int64_t childPos = 0;
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
  size_t offset = 0;  // where the object starts in the file
};

class FormStreamError : public winlib::RuntimeError {
 public:
  FormStreamError(std::string_view file, size_t offset, std::string_view what);
  const std::string& File() const { return file_; }
  size_t Offset() const { return offset_; }
  // What is wrong, without file and offset.
  const std::string& Reason() const { return reason_; }

 private:
  std::string file_;
  size_t offset_;
  std::string reason_;
};

// Objects nest at most this deep; values (lists in lists, collections) too.
inline constexpr int kMaxFormNesting = 32;

// Any of the three forms, told apart by their first bytes. file names the file in errors.
FormObject ReadDesignerFile(std::string_view bytes, std::string_view file);
// The binary stream starting at "TPF0" (no header).
FormObject ReadBinaryForm(std::string_view bytes, std::string_view file);
FormObject ReadTextForm(std::string_view text, std::string_view file);

// The binary stream ("TPF0" ...).
std::string WriteBinaryForm(const FormObject& root);
// The 16-bit resource header for a stream of size bytes under the resource name (upper-cased).
std::string ResourceHeader(std::string_view resourceName, size_t size);
// Header + stream, as a form resource is written; the resource name is the root's class name.
std::string WriteDesignerFile(const FormObject& root);

}  // namespace pkw::forms
