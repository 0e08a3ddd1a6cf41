#pragma once
// Where a PE image ends in its file, so that data appended behind it (the install script
// behind the setup program, the language file behind pkw.lib) can be found. Works on the
// headers as bytes: the file's first bytes or the image mapped in memory (the headers are
// the same in both), PE32 and PE32+ alike.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pkw {

struct ImageLayout {
  // Largest PointerToRawData + SizeOfRawData over the section headers.
  uint64_t imageEnd = 0;
  // File offset of the COFF symbol table; 0 in a stripped image.
  uint32_t pointerToSymbolTable = 0;
  // Authenticode certificate table (file offset and size; 0 when unsigned).
  uint32_t certificateOffset = 0;
  uint32_t certificateSize = 0;
};

// Reads the DOS header, the signature, the file header and the optional header (of the size
// the file header gives) and the section table. Empty when the bytes are no PE image or end
// inside its headers.
std::optional<ImageLayout> ImageLayoutOf(std::span<const std::byte> headers);

// The appended data of a whole file of fileSize bytes: from the image end up to the file's
// end, or up to a certificate table that a signing tool placed behind it. Empty when the
// image end lies beyond the file.
struct AppendedRange {
  uint64_t offset = 0;
  uint64_t size = 0;
};
std::optional<AppendedRange> AppendedRangeOf(const ImageLayout& layout, uint64_t fileSize);

}  // namespace pkw

// ---- Windows: the running module and files ---------------------------------------------------
#if defined(_WIN32)
#include <string>
#include <string_view>

namespace pkw {

// The image end of a loaded module (its HMODULE), from the headers mapped in memory; 0 when
// they cannot be read.
uint64_t GetImageEndOffset(void* module);

// Copies the bytes of fileName from the start offset to the file's end (or to a certificate
// table behind them) into targetName, created or overwritten. The start offset is offset when
// it is not 0, else GetImageEndOffset of module. False, writing nothing, when nothing lies
// behind the start offset or the file cannot be read; true after writing.
bool CopyAppendedData(const std::string& fileName, const std::string& targetName, void* module, uint64_t offset);

// The appended bytes of a file as its module's headers describe them; empty when there are
// none. Raises Exception when the file cannot be read.
std::string ReadAppendedData(const std::string& fileName, void* module);

}  // namespace pkw
#endif
