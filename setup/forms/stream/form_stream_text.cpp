/*
 * Reads the text component stream by recursive descent over one cursor, pos_. ReadObject takes the
 * object line, an optional "[n]" child position, then properties, child objects and "end"; Value
 * picks the kind of value from its first character and builds the same FormValue tags the binary
 * reader produces, choosing the smallest integer tag and the narrowest string tag that fit. Blanks
 * are skipped before most tokens, words are matched without regard to case, and Fail throws with
 * pos_ as the offset.
 */
#include "forms/stream/form_stream.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "forms/stream/form_stream_detail.h"

// The text form of the component stream ("object Name: TClass ... end").
namespace pkw::forms {

using namespace stream_detail;

namespace {

class TextReader {
 public:
  TextReader(std::string_view text, std::string_view file) : t_(text), file_(file) {}

  FormObject ReadRoot() {
    FormObject root = ReadObject(0);
    SkipBlanks();
    // Only blanks may follow the root object's "end".
    if (pos_ != t_.size()) Fail("text after the last \"end\"");
    return root;
  }

 private:
  [[noreturn]] void Fail(std::string_view what) const { throw FormStreamError(file_, pos_, what); }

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
    if (Peek() != c) Fail(std::string("expected \"") + c + "\"");
    ++pos_;
  }
  static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // A name, dotted names allowed ("Items.Strings").
  std::string Ident(bool dotted = false) {
    SkipBlanks();
    if (pos_ >= t_.size() || !IdentStart(t_[pos_])) Fail("expected a name");
    const size_t start = pos_;
    while (pos_ < t_.size() &&
           (IdentChar(t_[pos_]) || (dotted && t_[pos_] == '.' && pos_ + 1 < t_.size() && IdentStart(t_[pos_ + 1]))))
      ++pos_;
    // A longer name would not fit the one-byte length the binary form gives short strings.
    if (pos_ - start > 255) Fail("name longer than 255 characters");
    return std::string(t_.substr(start, pos_ - start));
  }
  // The next word without consuming it ('' when none).
  std::string PeekWord() {
    SkipBlanks();
    size_t p = pos_;
    while (p < t_.size() && IdentChar(t_[p])) ++p;
    // Example: at "end" it returns "end", at "= 5" an empty word; pos_ is left after the blanks,
    // on the word's first character.
    return std::string(t_.substr(pos_, p - pos_));
  }
  static bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
        return false;
    return true;
  }

  int64_t Integer() {
    SkipBlanks();
    FormValue v = Number();
    if (!v.IsInteger()) Fail("expected an integer");
    return v.integer;
  }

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
    // "object Name: TClass" names the component; "object TClass" leaves the name empty.
    if (Peek() == ':') {
      ++pos_;
      o.name = std::move(first);
      o.className = Ident();
    } else {
      o.className = std::move(first);
    }
    o.hasChildPos = BracketedIndex(o.childPos);
    for (;;) {
      if (AtEnd()) Fail("missing \"end\"");
      const std::string next = PeekWord();
      if (SameWord(next, "end")) {
        // PeekWord left pos_ on the word, so skipping its three letters consumes "end"; a longer
        // word such as "ending" never matches.
        pos_ += 3;
        break;
      }
      // These words always start a child here, so a property cannot have one of them as its name.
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

  FormValue Number() {
    const size_t start = pos_;
    FormValue v;
    // Hexadecimal: at most 16 digits, the bits taken as a signed 64-bit value, so "$FF" is 255 and
    // an Int16.
    if (pos_ < t_.size() && t_[pos_] == '$') {
      ++pos_;
      uint64_t n = 0;
      size_t digits = 0;
      while (pos_ < t_.size() && std::isxdigit(static_cast<unsigned char>(t_[pos_]))) {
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
    // The sign stays in digits, which strtod reads below; integers apply it after the overflow
    // checks.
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
    const std::string digits(t_.substr(start, pos_ - start));
    if (real) {
      v.type = ValueType::Extended;
      // A suffix s, c or d is read only after a fraction or exponent: "1.5" stays Extended, "1.5s"
      // is Single.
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
        // An infinite result from a huge exponent fails too; example: "1.5c" gives 15000.
        if (!(std::fabs(scaled) < 9.2e18)) Fail("currency value out of range");
        v.integer = std::llround(scaled);
      }
      return v;
    }
    uint64_t n = 0;
    for (size_t k = digitsStart; k < pos_; ++k) {
      const uint64_t d = static_cast<uint64_t>(t_[k] - '0');
      // Checked before multiplying, so n * 10 + d cannot wrap.
      if (n > (std::numeric_limits<uint64_t>::max() - d) / 10) Fail("number too large");
      n = n * 10 + d;
    }
    // A negative number may reach one past the int64 maximum: "-9223372036854775808" is accepted,
    // its positive form is not.
    if (n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1u : 0u)) Fail("number too large");
    // The subtraction is done unsigned, so negating 2^63 does not overflow a signed value.
    v.integer = negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
    v.type = IntegerType(v.integer);
    return v;
  }

  static ValueType IntegerType(int64_t n) {
    // The smallest tag that holds the value: 200 is Int16, -129 Int16, 40000 Int32.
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
      // Pieces only join when written with nothing between them, as in 'a'#13#10; blanks between
      // pieces need a "+".
      while (pos_ < t_.size() && (t_[pos_] == '\'' || t_[pos_] == '#')) {
        any = true;
        if (t_[pos_] == '#') {
          ++pos_;
          const size_t start = pos_;
          uint32_t code = 0;
          while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) {
            code = code * 10 + static_cast<uint32_t>(t_[pos_] - '0');
            // Checked digit by digit, so a long run of digits fails before code can overflow.
            if (code > 0x10FFFF) Fail("character code too large");
            ++pos_;
          }
          if (pos_ == start) Fail("expected a character code");
          // Codes above 0xFF make the value a WString, though the text holds '?' for them.
          if (code > 0xFF) wide = true;
          v.text += NarrowChar(code);
          continue;
        }
        ++pos_;
        for (;;) {
          // A quoted piece must close on its line; a long string continues on the next line only
          // after a "+".
          if (pos_ >= t_.size() || t_[pos_] == '\n' || t_[pos_] == '\r') Fail("unterminated string");
          if (t_[pos_] == '\'') {
            // Two quotes inside a piece stand for one: 'It''s' reads It's.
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
    // Example: 'abc' is a String, 300 plain characters an LString, 'a'#8364 a WString holding
    // "a?".
    v.type = wide ? ValueType::WString : v.text.size() <= 255 ? ValueType::String : ValueType::LString;
    return v;
  }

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
      // Blanks are allowed anywhere, even between the two digits of a byte: "{0 A}" is the byte
      // 0x0A.
      if (static_cast<unsigned char>(c) <= ' ') continue;
      if (!std::isxdigit(static_cast<unsigned char>(c))) {
        // Steps back so the error points at the offending character.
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

  FormValue Value(int depth) {
    if (depth >= kMaxFormNesting) Fail("values nested too deep");
    // The first character picks the kind: quote or # a string, sign, $ or digit a number, braces
    // binary, brackets a set, parentheses a list, angle brackets a collection, a name start an
    // identifier.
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
      return Set();
    }
    if (c == '(') {
      ++pos_;
      v.type = ValueType::List;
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
      while (Peek() != '>') v.items.push_back(Item(depth + 1));
      ++pos_;
      return v;
    }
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
      // True, False and nil carry no text; other names keep theirs, dots included.
      if (v.type != ValueType::Ident) v.text.clear();
      return v;
    }
    Fail("expected a value");
  }

  // "[fsBold, fsItalic]" after its "[".
  FormValue Set() {
    FormValue v;
    v.type = ValueType::Set;
    // "[]" is an empty set.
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

  // "[n]" where it follows; false when none does.
  bool BracketedIndex(int64_t& index) {
    if (Peek() != '[') return false;
    ++pos_;
    // Integer accepts a sign or hexadecimal but not a real: "[2]" gives 2, "[2.0]" fails.
    index = Integer();
    Expect(']');
    return true;
  }

  // "item [index] Name = value ... end" of a collection.
  CollectionItem Item(int depth) {
    if (!SameWord(PeekWord(), "item")) Fail("expected \"item\"");
    // Skips the four letters PeekWord found at pos_.
    pos_ += 4;
    CollectionItem item;
    item.hasIndex = BracketedIndex(item.index);
    for (;;) {
      if (AtEnd()) Fail("missing \"end\"");
      if (SameWord(PeekWord(), "end")) {
        pos_ += 3;
        return item;
      }
      std::string name = Ident(true);
      Expect('=');
      item.properties.emplace_back(std::move(name), Value(depth));
    }
  }

  std::string_view t_;
  std::string_view file_;
  size_t pos_ = 0;
};

}  // namespace

FormObject ReadTextForm(std::string_view text, std::string_view file) { return TextReader(text, file).ReadRoot(); }

}  // namespace pkw::forms
