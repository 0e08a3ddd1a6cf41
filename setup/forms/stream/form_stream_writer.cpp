/*
 * Serialises a FormObject tree into the binary component stream and, for a designer file, puts the
 * resource header in front of it. WriteBinaryForm seeds the BinaryWriter's buffer with kSignature
 * and hands the root to Object, which writes each object and recurses into its children. Values go
 * through Value, which picks a tag and an encoding for each type, and collection items go through
 * Item. Every property list, child list, set, list and collection ends in a zero byte.
 * WriteDesignerFile must build the stream first, because the header carries its byte size.
 */
#include "forms/stream/form_stream.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "forms/stream/form_stream_detail.h"
#include "portable/string_list.h"

// The component stream written as binary, with the resource header a form resource carries.
namespace pkw::forms {

using namespace stream_detail;

namespace {

// The value's members made before the property pairs that hold it: the two types refer to
// each other, and the pairs cannot be made first.
[[maybe_unused]] void MakeValueFirst() { FormValue value; }

class BinaryWriter {
 public:
  // The bytes written so far; every writer method appends to it and none reads it back.
  std::string out;

  void Object(const FormObject& o) {
    // The flag byte is written only when one of the three flags is set. Its high nibble is 0xF0,
    // bits 1, 2 and 4 carry inherited, child position and inline, and the position follows it as a
    // tagged integer.
    if (o.inherited || o.isInline || o.hasChildPos) {
      out += static_cast<char>(0xF0 | (o.inherited ? 1 : 0) | (o.hasChildPos ? 2 : 0) | (o.isInline ? 4 : 0));
      if (o.hasChildPos) Integer(o.childPos);
    }
    Short(o.className);
    Short(o.name);
    for (const FormProperty& p : o.properties) {
      Short(p.name);
      Value(p.value);
    }
    out += '\0';
    for (const FormObject& c : o.children) Object(c);
    out += '\0';
  }

 private:
  void Tag(ValueType t) { out += static_cast<char>(t); }
  void Little(uint64_t v, size_t n) {
    for (size_t k = 0; k < n; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  void Short(std::string_view s) {
    // Lengths are one byte, so text over 255 bytes is cut to its first 255 with nothing to mark
    // the cut.
    const size_t n = s.size() < 255 ? s.size() : 255;
    out += static_cast<char>(n);
    out.append(s.substr(0, n));
  }
  void Integer(int64_t n) {
    // Uses the smallest tag whose range holds n: 200 is Int16 with bytes C8 00, and -1 is Int8
    // with FF. The cast to uint64_t keeps two's complement, so the low bytes that Little takes
    // encode negatives correctly.
    if (n >= -128 && n <= 127)
      Tag(ValueType::Int8), Little(static_cast<uint64_t>(n), 1);
    else if (n >= -32768 && n <= 32767)
      Tag(ValueType::Int16), Little(static_cast<uint64_t>(n), 2);
    else if (n >= INT32_MIN && n <= INT32_MAX)
      Tag(ValueType::Int32), Little(static_cast<uint64_t>(n), 4);
    else
      Tag(ValueType::Int64), Little(static_cast<uint64_t>(n), 8);
  }
  void Extended(double d) {
    uint64_t mantissa = 0;
    unsigned se = 0;
    // Writes an 80-bit extended value: a 64-bit mantissa with its top bit explicit, then the sign
    // and a 15-bit exponent biased by 16383. For 1.0, frexp gives 0.5 and exponent 1, so the
    // mantissa is 0x8000000000000000 and the exponent field is 0x3FFF. Zero keeps every byte zero
    // apart from the sign.
    if (d != 0 && std::isfinite(d)) {
      int exponent = 0;
      const double fraction = std::frexp(std::fabs(d), &exponent);  // [0.5, 1)
      // The fraction is below 1, so scaling it by 2^64 stays under 2^64 and the cast fits.
      mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
      se = static_cast<unsigned>(exponent - 1 + 16383) & 0x7FFF;
    }
    if (std::signbit(d)) se |= 0x8000;
    Little(mantissa, 8);
    Little(se, 2);
  }

  void Value(const FormValue& v) {
    switch (v.type) {
      case ValueType::Int8:
      case ValueType::Int16:
      case ValueType::Int32:
      case ValueType::Int64:
        Integer(v.integer);
        return;
      case ValueType::Extended:
        Tag(v.type), Extended(v.real);
        return;
      case ValueType::Single:
      case ValueType::Double:
      case ValueType::Date:
        Tag(v.type), Real(v.type, v.real);
        return;
      case ValueType::Currency:
        Tag(v.type), Little(static_cast<uint64_t>(v.integer), 8);
        return;
      case ValueType::String:
        // A String too long for a one-byte length is written as LString with a 4-byte length.
        // Shorter ones fall through to the Ident form, keeping their own String tag.
        if (v.text.size() > 255) {
          Tag(ValueType::LString), Little(v.text.size(), 4), out += v.text;
          return;
        }
        [[fallthrough]];
      case ValueType::Ident:
        Tag(v.type), Short(v.text);
        return;
      case ValueType::LString:
      case ValueType::Binary:
      case ValueType::Utf8String:
        Tag(v.type), Little(v.text.size(), 4), out += v.text;
        return;
      case ValueType::WString:
        Tag(v.type), Little(v.text.size(), 4);
        // The length counts characters; each byte is widened to two bytes with a zero high byte.
        for (char c : v.text) Little(static_cast<uint8_t>(c), 2);
        return;
      case ValueType::False:
      case ValueType::True:
      case ValueType::Nil:
        Tag(v.type);
        return;
      case ValueType::Set:
        Tag(v.type);
        for (const std::string& s : v.set) Short(s);
        // The zero byte reads as an empty name and ends the set.
        out += '\0';
        return;
      case ValueType::List:
        Tag(v.type);
        for (const FormValue& item : v.list) Value(item);
        out += '\0';
        return;
      case ValueType::Collection:
        Tag(v.type);
        for (const CollectionItem& item : v.items) Item(item);
        out += '\0';
        return;
      case ValueType::Null:
        // Null has no encoding of its own and is written as Nil.
        Tag(ValueType::Nil);
        return;
    }
  }

  // A single as its 4 bytes, a double or date as its 8.
  void Real(ValueType type, double d) {
    if (type == ValueType::Single) {
      const float f = static_cast<float>(d);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      Little(bits, 4);
    } else {
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      Little(bits, 8);
    }
  }

  void Item(const CollectionItem& item) {
    // An item starts with its index only when it has one. Its properties are then framed by a List
    // tag and a closing zero byte.
    if (item.hasIndex) Integer(item.index);
    Tag(ValueType::List);
    for (const auto& [name, value] : item.properties) {
      Short(name);
      Value(value);
    }
    out += '\0';
  }
};

}  // namespace

std::string WriteBinaryForm(const FormObject& root) {
  BinaryWriter w;
  w.out = std::string(kSignature);
  w.Object(root);
  return std::move(w.out);
}

std::string ResourceHeader(std::string_view resourceName, size_t size) {
  std::string h;
  // The bytes around the name are fixed; the name itself is upper-cased and zero-terminated, and
  // the stream's 4-byte little-endian size comes last.
  h += static_cast<char>(0xFF);
  h += '\x0A';
  h += '\0';
  h += winlib::AsciiUpperCase(resourceName);
  h += '\0';
  h += '\x30';
  h += '\x10';
  for (int k = 0; k < 4; ++k) h += static_cast<char>((size >> (8 * k)) & 0xFF);
  return h;
}

std::string WriteDesignerFile(const FormObject& root) {
  const std::string stream = WriteBinaryForm(root);
  // The header is named after the root's class name.
  return ResourceHeader(root.className, stream.size()) + stream;
}

}  // namespace pkw::forms
