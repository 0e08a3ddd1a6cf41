/*
 * Reads designer form streams in three shapes and writes one shape back: the signed binary stream,
 * the same stream behind a resource header, and the text form. All three are parsed into one
 * FormObject tree of class, name, flags, properties and children. BinaryReader and TextReader each
 * keep a cursor into the input and throw FormStreamError with the cursor's offset at the first
 * problem, so no partial tree comes out. ReadDesignerFile picks the reader from the first bytes.
 * BinaryWriter turns a tree back into the binary stream, and WriteDesignerFile puts a resource
 * header in front of it in the layout ReadDesignerFile parses.
 */
#include "form_stream.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace pkw::forms {

// Only the four fixed-width integer tags count. Currency also holds an integer, but it is refused
// wherever an integer is required, such as a child position or a collection index.
bool FormValue::IsInteger() const {
  return type == ValueType::Int8 || type == ValueType::Int16 || type == ValueType::Int32 || type == ValueType::Int64;
}

bool FormValue::IsText() const {
  return type == ValueType::String || type == ValueType::LString || type == ValueType::WString ||
         type == ValueType::Utf8String;
}

// The message reads, for example, Error reading designer file "a.dfm" at offset 12: missing value.
// File, offset and reason are also kept apart, so ReadDesignerFile can rethrow the error with a
// shifted offset.
FormStreamError::FormStreamError(std::string_view file, size_t offset, std::string_view what)
    : std::runtime_error("Error reading designer file \"" + std::string(file) + "\" at offset " +
                         std::to_string(offset) + ": " + std::string(what)),
      file_(file),
      offset_(offset),
      reason_(what) {}

namespace {

// These are the first four bytes of every binary stream; ReadDesignerFile also uses them to tell a
// bare binary stream from a resource or text.
constexpr std::string_view kSignature = "TPF0";

bool IsIdentifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A UTF-16 unit or code point as one ANSI byte; what the code page cannot hold becomes '?'.
char NarrowChar(uint32_t code) { return code <= 0xFF ? static_cast<char>(code) : '?'; }

// ---- Binary ----

class BinaryReader {
 public:
  // Both views are kept without copying, so the bytes and the file name must outlive the reader.
  BinaryReader(std::string_view bytes, std::string_view file) : b_(bytes), file_(file) {}

  // Checks the signature, then reads the single root object after it; bytes after the root's
  // closing zero are not looked at.
  FormObject ReadRoot() {
    if (b_.substr(0, 4) != kSignature) Fail("no \"TPF0\" signature");
    pos_ = 4;
    FormObject root = ReadObject(0);
    return root;
  }

 private:
  // The error offset is the current cursor, so callers move pos_ back first when the fault lies at
  // an earlier byte, such as a length or a name.
  [[noreturn]] void Fail(std::string_view what) const { throw FormStreamError(file_, pos_, what); }

  // pos_ never passes b_.size(), so the subtraction cannot wrap; with 3 bytes left, Need(4) fails.
  void Need(size_t n) const {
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
    // Byte k is shifted left by 8*k, so the bytes 34 12 with n = 2 give 0x1234.
    for (size_t k = 0; k < n; ++k) v |= uint64_t(static_cast<uint8_t>(b_[pos_ + k])) << (8 * k);
    pos_ += n;
    return v;
  }
  // n bytes, whose length was read at lengthAt (where an error points).
  std::string Bytes(uint64_t n, size_t lengthAt) {
    if (n > b_.size() - pos_) {
      pos_ = lengthAt;
      Fail("length beyond the end of the stream");
    }
    std::string s(b_.substr(pos_, static_cast<size_t>(n)));
    pos_ += static_cast<size_t>(n);
    return s;
  }
  // A one-byte length, then that many bytes, so at most 255; an error on a length running past the
  // end points at the length byte.
  std::string ShortString() {
    const size_t at = pos_;
    return Bytes(Byte(), at);
  }
  // A four-byte little-endian length, then the bytes.
  std::string LongString() {
    const size_t at = pos_;
    return Bytes(LittleEndian(4), at);
  }

  // An object is an optional flag byte, the class name, the component name, properties up to a
  // zero byte, and then child objects up to another zero byte. depth counts objects from the root
  // and caps the recursion.
  FormObject ReadObject(int depth) {
    if (depth >= kMaxFormNesting) Fail("components nested too deep");
    FormObject o;
    o.offset = pos_;
    uint8_t prefix = PeekByte();
    // A byte whose high four bits are all set is taken as flags: bit 1 inherited, bit 2 a child
    // position follows, bit 4 inline.
    if ((prefix & 0xF0) == 0xF0) {
      ++pos_;
      o.inherited = prefix & 1;
      o.isInline = prefix & 4;
      if (prefix & 2) {
        // The child position is a tagged value like any property value, so any of the four integer
        // widths is accepted.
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
    // An empty component name is allowed; only a non-empty one must be an identifier.
    if (!o.name.empty() && !IsIdentifier(o.name)) {
      pos_ = nameAt;
      Fail("component name is no identifier");
    }
    // Pages carry a handful of properties a component: one allocation instead of growing.
    o.properties.reserve(8);
    // Each property is a short-string name and a tagged value. The zero byte that ends the list
    // would be a name of length zero, which is why it is tested before a name is read; a property
    // name is therefore never empty.
    while (PeekByte() != 0) {
      FormProperty& p = o.properties.emplace_back();
      p.offset = pos_;
      p.name = ShortString();
      ReadValueInto(p.value, depth);
    }
    // Steps over the zero that ends the properties; PeekByte has already shown that it exists.
    ++pos_;
    while (PeekByte() != 0) o.children.push_back(ReadObject(depth + 1));
    // Steps over the zero that ends the children.
    ++pos_;
    return o;
  }

  // Reads n bytes as a float (4), a double (8) or an 80-bit extended (10), and always returns a
  // double. The 4- and 8-byte forms are copied in host byte order.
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
      // The value is the mantissa times 2 to the power of the exponent minus the bias 16383 minus
      // 63 fraction bits. For example, 1.0 is stored as mantissa 0x8000000000000000 (2^63) with
      // exponent 16383, giving 2^63 * 2^-63 = 1. An all-zero field stays 0.
      if (exponent != 0 || mantissa != 0) d = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
      // The sign is applied last, so a set sign bit on zero yields -0.0.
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
    // The depth guard also covers nesting through lists and collections, not only objects.
    if (depth >= kMaxFormNesting) Fail("values nested too deep");
    const size_t at = pos_;
    const uint8_t tag = Byte();
    // Any tag above Double is refused before the cast, with the cursor moved back to the tag byte
    // so the error points at it.
    if (tag > static_cast<uint8_t>(ValueType::Double)) {
      pos_ = at;
      Fail("unknown value type " + std::to_string(tag));
    }
    v.type = static_cast<ValueType>(tag);
    switch (v.type) {
      // A Null tag is never accepted as a value; Fail does not return, so control does not fall
      // into Int8.
      case ValueType::Null:
        pos_ = at;
        Fail("missing value");
      case ValueType::Int8:
        // Each width is sign-extended through the matching signed type, so byte 0xFF read as Int8
        // is -1, not 255.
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
        // Currency is a 64-bit count of ten-thousandths, so 15000 reads as 1.5. Both the raw
        // integer and the double are kept, and the writer uses the integer.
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
      case ValueType::WString: {
        const size_t lengthAt = pos_;
        const uint64_t units = LittleEndian(4);
        // The count is checked against half the remaining bytes before the loop, so an oversized
        // count fails at once instead of after reading units one by one.
        if (units > (b_.size() - pos_) / 2) {
          pos_ = lengthAt;
          Fail("length beyond the end of the stream");
        }
        // Each UTF-16 unit is narrowed on its own, so units above 0xFF become '?'.
        for (uint64_t k = 0; k < units; ++k) v.text += NarrowChar(static_cast<uint32_t>(LittleEndian(2)));
        break;
      }
      case ValueType::False:
      case ValueType::True:
      case ValueType::Nil:
        break;
      case ValueType::Set:
        // Set members are short strings up to an empty one, so a member can never be empty.
        for (std::string s = ShortString(); !s.empty(); s = ShortString()) v.set.push_back(std::move(s));
        break;
      case ValueType::List:
        while (PeekByte() != 0) ReadValueInto(v.list.emplace_back(), depth + 1);
        ++pos_;
        break;
      case ValueType::Collection:
        // A collection is a sequence of items ending in a zero byte. Each item is an optional
        // integer index, the List tag, then name and value pairs up to a zero. An index is
        // recognised by the next tag not being List.
        while (PeekByte() != 0) {
          CollectionItem item;
          if (PeekByte() != static_cast<uint8_t>(ValueType::List)) {
            FormValue index = ReadValue(depth + 1);
            if (!index.IsInteger()) Fail("collection item index is no integer");
            item.hasIndex = true;
            item.index = index.integer;
          }
          if (Byte() != static_cast<uint8_t>(ValueType::List)) Fail("collection item without its list mark");
          while (PeekByte() != 0) {
            FormProperty p;
            p.offset = pos_;
            p.name = ShortString();
            p.value = ReadValue(depth + 1);
            item.properties.emplace_back(std::move(p.name), std::move(p.value));
          }
          ++pos_;
          v.items.push_back(std::move(item));
        }
        // Steps over the zero that ends the item sequence.
        ++pos_;
        break;
    }
  }

  // These are views into the caller's bytes and file name; pos_ is the only state and stays within
  // b_.
  std::string_view b_;
  std::string_view file_;
  size_t pos_ = 0;
};

// ---- Text ----

class TextReader {
 public:
  TextReader(std::string_view text, std::string_view file) : t_(text), file_(file) {}

  // Parses one object from the start, then requires that only blanks remain, so a second root or a
  // stray word is an error at its offset.
  FormObject ReadRoot() {
    FormObject root = ReadObject(0);
    SkipBlanks();
    if (pos_ != t_.size()) Fail("text after the last \"end\"");
    return root;
  }

 private:
  [[noreturn]] void Fail(std::string_view what) const { throw FormStreamError(file_, pos_, what); }

  // Every byte up to and including space counts as blank, control characters included.
  void SkipBlanks() {
    while (pos_ < t_.size() && static_cast<unsigned char>(t_[pos_]) <= ' ') ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= t_.size();
  }
  char Peek() {
    SkipBlanks();
    return pos_ < t_.size() ? t_[pos_] : '\0';
  }
  void Expect(char c) {
    // Peek skips blanks first, so the expected character may follow spaces or line ends.
    if (Peek() != c) Fail(std::string("expected \"") + c + "\"");
    ++pos_;
  }
  static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // A name, dotted names allowed ("Items.Strings").
  std::string Ident(bool dotted = false) {
    SkipBlanks();
    // When dotted is set, a dot is taken only if an identifier start follows it. "Items.Strings"
    // is therefore one name, while in "Font." the dot is left unread.
    if (pos_ >= t_.size() || !IdentStart(t_[pos_])) Fail("expected a name");
    const size_t start = pos_;
    while (pos_ < t_.size() &&
           (IdentChar(t_[pos_]) || (dotted && t_[pos_] == '.' && pos_ + 1 < t_.size() && IdentStart(t_[pos_ + 1]))))
      ++pos_;
    // The 255 limit matches the one-byte length a name gets in the binary stream.
    if (pos_ - start > 255) Fail("name longer than 255 characters");
    return std::string(t_.substr(start, pos_ - start));
  }
  // The next word without consuming it ('' when none).
  std::string PeekWord() {
    // Unlike Ident, this does not check the first character, so a word starting with a digit is
    // returned too; an empty result means there is no word.
    SkipBlanks();
    size_t p = pos_;
    while (p < t_.size() && IdentChar(t_[p])) ++p;
    return std::string(t_.substr(pos_, p - pos_));
  }
  // Compares ASCII case-insensitively, so keywords such as object, end and True match in any case.
  static bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
        return false;
    return true;
  }

  // Accepts any integer form Number accepts, hexadecimal included; reals are refused.
  int64_t Integer() {
    SkipBlanks();
    FormValue v = Number();
    if (!v.IsInteger()) Fail("expected an integer");
    return v.integer;
  }

  // Reads "object", "inherited" or "inline", then either Name: Class or a bare Class, an optional
  // [index], and then properties and child objects until end.
  FormObject ReadObject(int depth) {
    if (depth >= kMaxFormNesting) Fail("components nested too deep");
    FormObject o;
    SkipBlanks();
    o.offset = pos_;
    const std::string word = Ident();
    if (SameWord(word, "inherited"))
      o.inherited = true;
    else if (SameWord(word, "inline"))
      o.isInline = true;
    else if (!SameWord(word, "object"))
      Fail("expected \"object\"");
    std::string first = Ident();
    // A colon after the first name makes that name the component name. Without a colon the object
    // keeps an empty name and the word is the class.
    if (Peek() == ':') {
      ++pos_;
      o.name = std::move(first);
      o.className = Ident();
    } else {
      o.className = std::move(first);
    }
    if (Peek() == '[') {
      ++pos_;
      o.hasChildPos = true;
      o.childPos = Integer();
      Expect(']');
    }
    for (;;) {
      if (AtEnd()) Fail("missing \"end\"");
      const std::string next = PeekWord();
      // PeekWord returns the whole word, so a property named endx is not taken for end; only the
      // three letters are skipped.
      if (SameWord(next, "end")) {
        pos_ += 3;
        break;
      }
      // A keyword that opens an object starts a child here. Children and properties may
      // interleave, and each kind keeps its own order.
      if (SameWord(next, "object") || SameWord(next, "inherited") || SameWord(next, "inline")) {
        o.children.push_back(ReadObject(depth + 1));
        continue;
      }
      FormProperty p;
      p.offset = pos_;
      p.name = Ident(true);
      Expect('=');
      p.value = Value(depth);
      o.properties.push_back(std::move(p));
    }
    return o;
  }

  // Parses from pos_ without skipping blanks: either $ and hex digits, or an optional sign,
  // digits, and a fraction or exponent that makes the number real. An integer gets the smallest
  // tag that holds it; a real gets its type from a suffix.
  FormValue Number() {
    const size_t start = pos_;
    FormValue v;
    if (pos_ < t_.size() && t_[pos_] == '$') {
      ++pos_;
      uint64_t n = 0;
      size_t digits = 0;
      while (pos_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[pos_]))) {
        // More than 16 hex digits would overflow 64 bits. Exactly 16 digits may wrap to a negative
        // value: $FFFFFFFFFFFFFFFF becomes -1 and is typed Int8.
        if (++digits > 16) Fail("number too large");
        n = n * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(t_[pos_]))
                                               ? t_[pos_] - '0'
                                               : std::tolower(static_cast<unsigned char>(t_[pos_])) - 'a' + 10);
        ++pos_;
      }
      if (digits == 0) Fail("expected hexadecimal digits");
      v.integer = static_cast<int64_t>(n);
      v.type = IntegerType(v.integer);
      return v;
    }
    bool negative = false;
    // A sign character is consumed, but only a minus sets negative.
    if (pos_ < t_.size() && (t_[pos_] == '-' || t_[pos_] == '+')) negative = t_[pos_++] == '-';
    const size_t digitsStart = pos_;
    while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    if (pos_ == digitsStart) Fail("expected a number");
    bool real = false;
    if (pos_ < t_.size() && t_[pos_] == '.') {
      real = true;
      ++pos_;
      while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    }
    if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
      real = true;
      ++pos_;
      if (pos_ < t_.size() && (t_[pos_] == '-' || t_[pos_] == '+')) ++pos_;
      while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    }
    // The text from start, sign included, is passed to strtod; the suffix is read after it and is
    // not part of it.
    const std::string digits(t_.substr(start, pos_ - start));
    if (real) {
      v.type = ValueType::Extended;
      // A lower-case suffix letter picks the real type: s Single, c Currency, d Date, and none
      // gives Extended.
      if (pos_ < t_.size()) {
        switch (t_[pos_]) {
          case 's':
            v.type = ValueType::Single;
            ++pos_;
            break;
          case 'c':
            v.type = ValueType::Currency;
            ++pos_;
            break;
          case 'd':
            v.type = ValueType::Date;
            ++pos_;
            break;
          default:
            break;
        }
      }
      v.real = std::strtod(digits.c_str(), nullptr);
      if (v.type == ValueType::Currency) {
        // Kept as the stream keeps it: ten-thousandths in a 64-bit integer.
        const double scaled = v.real * 10000.0;
        // Fails when the value in ten-thousandths is not below about 9.2e18, near the int64 limit.
        // The negated test also fails on the NaN or infinity strtod can return.
        if (!(std::fabs(scaled) < 9.2e18)) Fail("currency value out of range");
        // Rounds to nearest, so 1.23456c becomes 12346.
        v.integer = std::llround(scaled);
      }
      return v;
    }
    uint64_t n = 0;
    for (size_t k = digitsStart; k < pos_; ++k) {
      const uint64_t d = static_cast<uint64_t>(t_[k] - '0');
      // The overflow test runs before multiplying, so n stays within uint64 for any number of
      // digits.
      if (n > (std::numeric_limits<uint64_t>::max() - d) / 10) Fail("number too large");
      n = n * 10 + d;
    }
    // Positive values go up to INT64_MAX; a minus allows one more, so -9223372036854775808 parses.
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1u : 0u)) Fail("number too large");
    // Negating in unsigned arithmetic before the cast keeps INT64_MIN reachable without signed
    // overflow.
    v.integer = negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
    v.type = IntegerType(v.integer);
    return v;
  }

  // Returns the smallest width that holds n: 127 is Int8, 128 and -129 are Int16, and 40000 is
  // Int32.
  static ValueType IntegerType(int64_t n) {
    if (n >= -128 && n <= 127) return ValueType::Int8;
    if (n >= -32768 && n <= 32767) return ValueType::Int16;
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) return ValueType::Int32;
    return ValueType::Int64;
  }

  // Quoted pieces and #codes, joined by "+" across lines.
  FormValue String() {
    FormValue v;
    bool wide = false;
    for (;;) {
      SkipBlanks();
      bool any = false;
      while (pos_ < t_.size() && (t_[pos_] == '\'' || t_[pos_] == '#')) {
        any = true;
        if (t_[pos_] == '#') {
          ++pos_;
          const size_t start = pos_;
          uint32_t code = 0;
          while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) {
            code = code * 10 + static_cast<uint32_t>(t_[pos_] - '0');
            if (code > 0x10FFFF) Fail("character code too large");
            ++pos_;
          }
          if (pos_ == start) Fail("expected a character code");
          // A code above 255 marks the whole value as WString, even though the text itself stores
          // '?' for that code.
          if (code > 0xFF) wide = true;
          v.text += NarrowChar(code);
          continue;
        }
        ++pos_;
        for (;;) {
          // A quoted piece cannot span lines; longer texts are split into pieces joined by +.
          if (pos_ >= t_.size() || t_[pos_] == '\n' || t_[pos_] == '\r') Fail("unterminated string");
          if (t_[pos_] == '\'') {
            if (pos_ + 1 < t_.size() && t_[pos_ + 1] == '\'') {
              v.text += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          v.text += t_[pos_++];
        }
      }
      if (!any) Fail("expected a string");
      if (Peek() != '+') break;
      ++pos_;
    }
    // The type follows the content: any wide code gives WString; otherwise it is String up to 255
    // bytes and LString above that.
    v.type = wide ? ValueType::WString : v.text.size() <= 255 ? ValueType::String : ValueType::LString;
    return v;
  }

  // Called after the opening brace. Pairs of hex digits become bytes and blanks between digits are
  // skipped, so "0 A" is the single byte 0x0A; the closing brace is consumed at the end.
  FormValue Binary() {
    FormValue v;
    v.type = ValueType::Binary;
    int nibbles = 0;
    unsigned current = 0;
    for (;;) {
      if (pos_ >= t_.size()) Fail("missing \"}\"");
      const char c = t_[pos_];
      if (c == '}') break;
      ++pos_;
      if (static_cast<unsigned char>(c) <= ' ') continue;
      if (!std::isxdigit(static_cast<unsigned char>(c))) {
        // Steps back to the bad character so the error points at it.
        --pos_;
        Fail("expected hexadecimal digits");
      }
      current = current * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                         ? c - '0'
                                                         : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
      if (++nibbles == 2) {
        v.text += static_cast<char>(current);
        nibbles = 0;
        current = 0;
      }
    }
    if (nibbles != 0) Fail("odd number of hexadecimal digits");
    ++pos_;
    return v;
  }

  // Dispatches on the first non-blank character: a quote or # starts a string; a sign, $ or digit
  // a number; { binary; [ a set; ( a list; < a collection; and a letter an identifier.
  FormValue Value(int depth) {
    if (depth >= kMaxFormNesting) Fail("values nested too deep");
    const char c = Peek();
    FormValue v;
    if (c == '\'' || c == '#') return String();
    if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '{') {
      ++pos_;
      return Binary();
    }
    if (c == '[') {
      ++pos_;
      v.type = ValueType::Set;
      // An empty set [] has no members. Otherwise members are names separated by commas, and a
      // trailing comma fails because another name is then required.
      if (Peek() != ']') {
        for (;;) {
          v.set.push_back(Ident());
          if (Peek() != ',') break;
          ++pos_;
        }
      }
      Expect(']');
      return v;
    }
    if (c == '(') {
      ++pos_;
      v.type = ValueType::List;
      // List items are values one after another, with no separator, until the closing parenthesis.
      while (Peek() != ')') {
        if (AtEnd()) Fail("missing \")\"");
        v.list.push_back(Value(depth + 1));
      }
      ++pos_;
      return v;
    }
    if (c == '<') {
      ++pos_;
      v.type = ValueType::Collection;
      while (Peek() != '>') {
        // Each collection entry starts with the word item, an optional [index], then properties up
        // to end; > closes the collection.
        if (!SameWord(PeekWord(), "item")) Fail("expected \"item\"");
        pos_ += 4;
        CollectionItem item;
        if (Peek() == '[') {
          ++pos_;
          item.hasIndex = true;
          item.index = Integer();
          Expect(']');
        }
        for (;;) {
          if (AtEnd()) Fail("missing \"end\"");
          if (SameWord(PeekWord(), "end")) {
            pos_ += 3;
            break;
          }
          std::string name = Ident(true);
          Expect('=');
          item.properties.emplace_back(std::move(name), Value(depth + 1));
        }
        v.items.push_back(std::move(item));
      }
      ++pos_;
      return v;
    }
    // A bare word is True, False, nil, or else an identifier value; dotted names are accepted here
    // too.
    if (IdentStart(c)) {
      v.text = Ident(true);
      if (SameWord(v.text, "True"))
        v.type = ValueType::True;
      else if (SameWord(v.text, "False"))
        v.type = ValueType::False;
      else if (SameWord(v.text, "nil"))
        v.type = ValueType::Nil;
      else
        v.type = ValueType::Ident;
      // Only identifiers keep their text; the three keywords are carried by the type alone.
      if (v.type != ValueType::Ident) v.text.clear();
      return v;
    }
    Fail("expected a value");
  }

  // These are views into the caller's text; pos_ is the only state.
  std::string_view t_;
  std::string_view file_;
  size_t pos_ = 0;
};

// ---- Writing ----

class BinaryWriter {
 public:
  std::string out;

  // Emits the layout BinaryReader::ReadObject expects: a flag byte only when some flag is set, the
  // two names, the properties, a zero, the children, and a zero.
  void Object(const FormObject& o) {
    if (o.inherited || o.isInline || o.hasChildPos) {
      // Bits 1, 2 and 4 stand for inherited, child position and inline, the same bits ReadObject
      // tests.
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
  // Longer strings are cut to 255 bytes rather than refused. A zero-length string writes a single
  // zero byte, which is also how sets end.
  void Short(std::string_view s) {
    const size_t n = s.size() < 255 ? s.size() : 255;
    out += static_cast<char>(n);
    out.append(s.substr(0, n));
  }
  // The tag is picked from the value, not from the stored type, so an Int32 holding 5 is written
  // as Int8, the same choice TextReader makes.
  void Integer(int64_t n) {
    if (n >= -128 && n <= 127)
      Tag(ValueType::Int8), Little(static_cast<uint64_t>(n), 1);
    else if (n >= -32768 && n <= 32767)
      Tag(ValueType::Int16), Little(static_cast<uint64_t>(n), 2);
    else if (n >= INT32_MIN && n <= INT32_MAX)
      Tag(ValueType::Int32), Little(static_cast<uint64_t>(n), 4);
    else
      Tag(ValueType::Int64), Little(static_cast<uint64_t>(n), 8);
  }
  // This is the inverse of Real(10). frexp gives 1.0 as 0.5 * 2^1, so the mantissa is 0.5 * 2^64 =
  // 2^63 and the exponent is 1 - 1 + 16383 = 16383. Zero, infinity and NaN all write a zero
  // mantissa and exponent, and only the sign is kept.
  void Extended(double d) {
    uint64_t mantissa = 0;
    unsigned se = 0;
    if (d != 0 && std::isfinite(d)) {
      int exponent = 0;
      const double fraction = std::frexp(std::fabs(d), &exponent);  // [0.5, 1)
      mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
      se = static_cast<unsigned>(exponent - 1 + 16383) & 0x7FFF;
    }
    if (std::signbit(d)) se |= 0x8000;
    Little(mantissa, 8);
    Little(se, 2);
  }

  // Mirrors ReadValueInto, except that a few values change shape on the way out.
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
      case ValueType::Single: {
        Tag(v.type);
        float f = static_cast<float>(v.real);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Little(bits, 4);
        return;
      }
      case ValueType::Double:
      case ValueType::Date: {
        Tag(v.type);
        uint64_t bits;
        std::memcpy(&bits, &v.real, 8);
        Little(bits, 8);
        return;
      }
      case ValueType::Currency:
        Tag(v.type), Little(static_cast<uint64_t>(v.integer), 8);
        return;
      case ValueType::String:
        // A String longer than a short string can hold is written as LString with a four-byte
        // length.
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
      // The length is the number of narrowed characters, and each is written back as one two-byte
      // unit, so a '?' that stood for a wider code stays '?'.
      case ValueType::WString:
        Tag(v.type), Little(v.text.size(), 4);
        for (char c : v.text) Little(static_cast<uint8_t>(c), 2);
        return;
      case ValueType::False:
      case ValueType::True:
      case ValueType::Nil:
        Tag(v.type);
        return;
      // Writes the members as short strings, then a zero length byte that ends the set.
      case ValueType::Set:
        Tag(v.type);
        for (const std::string& s : v.set) Short(s);
        out += '\0';
        return;
      case ValueType::List:
        Tag(v.type);
        for (const FormValue& item : v.list) Value(item);
        out += '\0';
        return;
      case ValueType::Collection:
        Tag(v.type);
        // Each item is written as its index (only when it has one), the List tag, its pairs, and a
        // zero; a final zero ends the collection. The reader tells an index apart by the List tag
        // not coming first.
        for (const CollectionItem& item : v.items) {
          if (item.hasIndex) Integer(item.index);
          Tag(ValueType::List);
          for (const auto& [name, value] : item.properties) {
            Short(name);
            Value(value);
          }
          out += '\0';
        }
        out += '\0';
        return;
      // A Null value has no stream form and is written as Nil.
      case ValueType::Null:
        Tag(ValueType::Nil);
        return;
    }
  }
};

}  // namespace

FormObject ReadBinaryForm(std::string_view bytes, std::string_view file) {
  return BinaryReader(bytes, file).ReadRoot();
}

FormObject ReadTextForm(std::string_view text, std::string_view file) { return TextReader(text, file).ReadRoot(); }

// Chooses the reader by the first bytes: the binary signature, a 0xFF resource header, or
// otherwise text.
FormObject ReadDesignerFile(std::string_view bytes, std::string_view file) {
  if (bytes.substr(0, 4) == kSignature) return ReadBinaryForm(bytes, file);
  if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == 0xFF) {
    // 0xFF, type word, name ending in NUL, flags word, 32-bit size, then the stream.
    if (bytes.size() < 3 || bytes[1] != 10 || bytes[2] != 0) throw FormStreamError(file, 1, "not a form resource");
    // The resource name is read from byte 3 up to its NUL; the flags word and the size follow it.
    const size_t nul = bytes.find('\0', 3);
    if (nul == std::string_view::npos) throw FormStreamError(file, 3, "resource name without its end");
    // The stream starts after the NUL, two flag bytes and four size bytes, so a NUL at byte 9 puts
    // the stream at 9 + 1 + 2 + 4 = 16.
    const size_t start = nul + 1 + 2 + 4;
    if (start > bytes.size()) throw FormStreamError(file, nul + 1, "unexpected end of the resource header");
    uint32_t size = 0;
    // The size sits at nul + 3, just past the flags, in little-endian order.
    for (int k = 0; k < 4; ++k) size |= uint32_t(static_cast<uint8_t>(bytes[nul + 3 + k])) << (8 * k);
    // The stream is cut to the stated size, so any bytes after it are ignored.
    if (size > bytes.size() - start) throw FormStreamError(file, nul + 3, "resource size beyond the end of the file");
    try {
      return ReadBinaryForm(bytes.substr(start, size), file);
    } catch (const FormStreamError& e) {
      // Offsets from the inner reader count from the start of the stream; adding start makes them
      // point into the whole file.
      throw FormStreamError(file, start + e.Offset(), e.Reason());
    }
  }
  // Anything else, an empty file included, goes to the text reader, which then reports its own
  // error.
  return ReadTextForm(bytes, file);
}

// Writes the root after the signature; the result is what ReadBinaryForm reads back.
std::string WriteBinaryForm(const FormObject& root) {
  BinaryWriter w;
  w.out = std::string(kSignature);
  w.Object(root);
  return std::move(w.out);
}

// Writes the header ReadDesignerFile parses: 0xFF and the two bytes it checks, the upper-cased
// name and its NUL, a two-byte flags word, and the size in four little-endian bytes.
std::string ResourceHeader(std::string_view resourceName, size_t size) {
  std::string h;
  h += static_cast<char>(0xFF);
  h += '\x0A';
  h += '\0';
  for (char c : resourceName) h += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  h += '\0';
  h += '\x30';
  h += '\x10';
  // Only the low 32 bits of size are written.
  for (int k = 0; k < 4; ++k) h += static_cast<char>((size >> (8 * k)) & 0xFF);
  return h;
}

// The root's class name becomes the resource name, so the header holds it in upper case.
std::string WriteDesignerFile(const FormObject& root) {
  const std::string stream = WriteBinaryForm(root);
  return ResourceHeader(root.className, stream.size()) + stream;
}

}  // namespace pkw::forms
