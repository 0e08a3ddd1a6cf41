/*
 * Reads the binary component stream into a FormObject tree with one cursor, pos_, over the bytes.
 * ReadObject reads an object's flags, class and name, then name-value pairs until a zero byte and
 * child objects until another; ReadValueInto dispatches on a tag byte and recurses for lists and
 * collections. Every read goes through Need or Bytes, which check against the bytes left, and Fail
 * throws with pos_, so some paths move pos_ back first to point the error at the field that is
 * wrong.
 */
#include "forms/stream/form_stream.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "forms/stream/form_stream_detail.h"

// The binary form of the component stream ("TPF0" ...).
namespace pkw::forms {

using namespace stream_detail;

namespace {

class BinaryReader {
 public:
  BinaryReader(std::string_view bytes, std::string_view file) : b_(bytes), file_(file) {}

  FormObject ReadRoot() {
    if (b_.substr(0, 4) != kSignature) Fail("no \"TPF0\" signature");
    pos_ = 4;
    FormObject root = ReadObject(0);
    return root;
  }

 private:
  [[noreturn]] void Fail(std::string_view what) const { throw FormStreamError(file_, pos_, what); }

  void Need(size_t n) const {
    // Compares against what is left rather than adding n to pos_, so a huge n cannot wrap.
    if (n > b_.size() - pos_) Fail("unexpected end of the stream");
  }
  uint8_t Byte() {
    Need(1);
    return static_cast<uint8_t>(b_[pos_++]);
  }
  uint8_t PeekByte() const {
    Need(1);
    return static_cast<uint8_t>(b_[pos_]);
  }
  uint64_t LittleEndian(size_t n) {
    Need(n);
    uint64_t v = 0;
    for (size_t k = 0; k < n; ++k) v |= uint64_t(static_cast<uint8_t>(b_[pos_ + k])) << (8 * k);
    pos_ += n;
    return v;
  }
  // n bytes, whose length was read at lengthAt (where an error points).
  std::string Bytes(uint64_t n, size_t lengthAt) {
    if (n > b_.size() - pos_) {
      // The error points at the length field, not at the data that is missing.
      pos_ = lengthAt;
      Fail("length beyond the end of the stream");
    }
    std::string s(b_.substr(pos_, static_cast<size_t>(n)));
    pos_ += static_cast<size_t>(n);
    return s;
  }
  std::string ShortString() {
    const size_t at = pos_;
    return Bytes(Byte(), at);
  }
  std::string LongString() {
    const size_t at = pos_;
    return Bytes(LittleEndian(4), at);
  }

  FormObject ReadObject(int depth) {
    if (depth >= kMaxFormNesting) Fail("components nested too deep");
    FormObject o;
    o.offset = pos_;
    uint8_t prefix = PeekByte();
    // A prefix byte with its high four bits set carries flags: 1 inherited, 2 a child position
    // value follows, 4 inline; any other first byte begins the class name.
    if ((prefix & 0xF0) == 0xF0) {
      ++pos_;
      o.inherited = prefix & 1;
      o.isInline = prefix & 4;
      if (prefix & 2) {
        FormValue v = ReadValue(depth);
        if (!v.IsInteger()) Fail("child position is no integer");
        o.hasChildPos = true;
        o.childPos = v.integer;
      }
    }
    const size_t classAt = pos_;
    o.className = ShortString();
    if (o.className.empty()) Fail("empty class name");
    // Class and component names are identifiers, as in the text form; anything else (a NUL
    // above all) would not survive being written into a resource header and read back.
    if (!IsIdentifier(o.className)) {
      pos_ = classAt;
      Fail("class name is no identifier");
    }
    const size_t nameAt = pos_;
    o.name = ShortString();
    if (!o.name.empty() && !IsIdentifier(o.name)) {
      pos_ = nameAt;
      Fail("component name is no identifier");
    }
    // Pages carry a handful of properties a component: one allocation instead of growing.
    o.properties.reserve(8);
    while (PeekByte() != 0) {
      FormProperty& p = o.properties.emplace_back();
      p.offset = pos_;
      p.name = ShortString();
      ReadValueInto(p.value, depth);
    }
    // Skips the zero byte that ends the properties; the children end with another.
    ++pos_;
    while (PeekByte() != 0) o.children.push_back(ReadObject(depth + 1));
    ++pos_;
    return o;
  }

  double Real(size_t n) {
    Need(n);
    double d = 0;
    if (n == 4) {
      float f;
      std::memcpy(&f, b_.data() + pos_, 4);
      d = f;
    } else if (n == 8) {
      std::memcpy(&d, b_.data() + pos_, 8);
    } else {  // 80-bit extended: 64-bit mantissa with explicit integer bit, 15-bit exponent
      uint64_t mantissa = 0;
      for (int k = 0; k < 8; ++k) mantissa |= uint64_t(static_cast<uint8_t>(b_[pos_ + k])) << (8 * k);
      const unsigned se = static_cast<uint8_t>(b_[pos_ + 8]) | (static_cast<uint8_t>(b_[pos_ + 9]) << 8);
      const int exponent = static_cast<int>(se & 0x7FFF);
      // The exponent bias is 16383, and 63 more because the mantissa's top bit is the integer bit;
      // example: exponent 16383 with mantissa 2^63 gives ldexp(2^63, -63) = 1.0.
      if (exponent != 0 || mantissa != 0) d = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
      if (se & 0x8000) d = -d;
    }
    pos_ += n;
    return d;
  }

  FormValue ReadValue(int depth) {
    FormValue v;
    ReadValueInto(v, depth);
    return v;
  }

  // Into a value in its place (a property's, a list's item): no temporary to move.
  void ReadValueInto(FormValue& v, int depth) {
    // Object depth counts nesting; property values start at their object's depth, so deep objects
    // leave less room for nested values.
    if (depth >= kMaxFormNesting) Fail("values nested too deep");
    const size_t at = pos_;
    const uint8_t tag = Byte();
    if (tag > static_cast<uint8_t>(ValueType::Double)) {
      pos_ = at;
      Fail("unknown value type " + std::to_string(tag));
    }
    v.type = static_cast<ValueType>(tag);
    switch (v.type) {
      case ValueType::Null:
        // Fail does not return, so this case never falls through.
        pos_ = at;
        Fail("missing value");
      case ValueType::Int8:
        v.integer = static_cast<int8_t>(LittleEndian(1));
        break;
      case ValueType::Int16:
        v.integer = static_cast<int16_t>(LittleEndian(2));
        break;
      case ValueType::Int32:
        v.integer = static_cast<int32_t>(LittleEndian(4));
        break;
      case ValueType::Int64:
        v.integer = static_cast<int64_t>(LittleEndian(8));
        break;
      case ValueType::Extended:
        v.real = Real(10);
        break;
      case ValueType::Single:
        v.real = Real(4);
        break;
      case ValueType::Double:
        v.real = Real(8);
        break;
      case ValueType::Date:
        v.real = Real(8);
        break;
      case ValueType::Currency:
        v.integer = static_cast<int64_t>(LittleEndian(8));
        // Example: a stored 12345 is 1.2345.
        v.real = static_cast<double>(v.integer) / 10000.0;
        break;
      case ValueType::String:
      case ValueType::Ident:
        v.text = ShortString();
        break;
      case ValueType::LString:
      case ValueType::Binary:
      case ValueType::Utf8String:
        v.text = LongString();
        break;
      case ValueType::WString:
        v.text = WideString();
        break;
      case ValueType::False:
      case ValueType::True:
      case ValueType::Nil:
        break;
      case ValueType::Set:
        // Set elements are short strings ending at the first empty one.
        for (std::string s = ShortString(); !s.empty(); s = ShortString()) v.set.push_back(std::move(s));
        break;
      case ValueType::List:
        while (PeekByte() != 0) ReadValueInto(v.list.emplace_back(), depth + 1);
        ++pos_;
        break;
      case ValueType::Collection:
        while (PeekByte() != 0) v.items.push_back(CollectionItemAt(depth + 1));
        ++pos_;
        break;
    }
  }

  // UTF-16 text, narrowed to the code page.
  std::string WideString() {
    const size_t lengthAt = pos_;
    const uint64_t units = LittleEndian(4);
    // Each unit takes two bytes, so units are checked against half of what is left.
    if (units > (b_.size() - pos_) / 2) {
      pos_ = lengthAt;
      Fail("length beyond the end of the stream");
    }
    std::string text;
    // Each 16-bit unit is narrowed on its own; units above 0xFF, surrogate halves included, become
    // '?'.
    for (uint64_t k = 0; k < units; ++k) text += NarrowChar(static_cast<uint32_t>(LittleEndian(2)));
    return text;
  }

  // One item of a collection: its index when given, then its properties up to the end mark.
  CollectionItem CollectionItemAt(int depth) {
    CollectionItem item;
    // An item whose first byte is not the List tag carries an index value before that tag.
    if (PeekByte() != static_cast<uint8_t>(ValueType::List)) {
      FormValue index = ReadValue(depth);
      if (!index.IsInteger()) Fail("collection item index is no integer");
      item.hasIndex = true;
      item.index = index.integer;
    }
    if (Byte() != static_cast<uint8_t>(ValueType::List)) Fail("collection item without its list mark");
    while (PeekByte() != 0) {
      std::string name = ShortString();
      FormValue value = ReadValue(depth);
      item.properties.emplace_back(std::move(name), std::move(value));
    }
    ++pos_;
    return item;
  }

  // b_ and file_ view the caller's bytes and name, which must outlive the reader; pos_ is its only
  // changing state.
  std::string_view b_;
  std::string_view file_;
  size_t pos_ = 0;
};

}  // namespace

FormObject ReadBinaryForm(std::string_view bytes, std::string_view file) {
  return BinaryReader(bytes, file).ReadRoot();
}

}  // namespace pkw::forms
