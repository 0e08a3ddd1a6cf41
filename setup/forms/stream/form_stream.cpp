/*
 * Tells the three designer-file forms apart by their first bytes and hands each to its reader,
 * first stripping a resource header when the file starts with 0xFF; also builds the error type
 * that carries file, offset and reason.
 */
#include "forms/stream/form_stream.h"

#include "forms/stream/form_stream_detail.h"

namespace pkw::forms {

using namespace stream_detail;

bool FormValue::IsInteger() const {
  return type == ValueType::Int8 || type == ValueType::Int16 || type == ValueType::Int32 || type == ValueType::Int64;
}

bool FormValue::IsText() const {
  return type == ValueType::String || type == ValueType::LString || type == ValueType::WString ||
         type == ValueType::Utf8String;
}

FormStreamError::FormStreamError(std::string_view file, size_t offset, std::string_view what)
    : RuntimeError("Error reading designer file \"" + std::string(file) + "\" at offset " + std::to_string(offset) +
                   ": " + std::string(what)),
      file_(file),
      offset_(offset),
      reason_(what) {}

FormObject ReadDesignerFile(std::string_view bytes, std::string_view file) {
  if (bytes.substr(0, 4) == kSignature) return ReadBinaryForm(bytes, file);
  if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == 0xFF) {
    // 0xFF, type word, name ending in NUL, flags word, 32-bit size, then the stream.
    if (bytes.size() < 3 || bytes[1] != 10 || bytes[2] != 0) throw FormStreamError(file, 1, "not a form resource");
    const size_t nul = bytes.find('\0', 3);
    if (nul == std::string_view::npos) throw FormStreamError(file, 3, "resource name without its end");
    // Example: name "TFORM1" at 3..8 puts the NUL at 9, the flags at 10..11, the size at 12..15
    // and the stream at 16.
    const size_t start = nul + 1 + 2 + 4;
    if (start > bytes.size()) throw FormStreamError(file, nul + 1, "unexpected end of the resource header");
    uint32_t size = 0;
    for (int k = 0; k < 4; ++k) size |= uint32_t(static_cast<uint8_t>(bytes[nul + 3 + k])) << (8 * k);
    // start is at most the size here, so the subtraction cannot wrap.
    if (size > bytes.size() - start) throw FormStreamError(file, nul + 3, "resource size beyond the end of the file");
    try {
      return ReadBinaryForm(bytes.substr(start, size), file);
    } catch (const FormStreamError& e) {
      // Offsets from the inner reader count from the stream; adding start makes them count from
      // the file.
      throw FormStreamError(file, start + e.Offset(), e.Reason());
    }
  }
  // Anything else, an empty file included, is read as text.
  return ReadTextForm(bytes, file);
}

}  // namespace pkw::forms
