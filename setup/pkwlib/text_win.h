#pragma once
// Conversions between the library's UTF-8 names, the ANSI texts of its exports and the wide
// paths of the file system.
#include <string>
#include <string_view>

namespace pkwlib {

std::wstring Utf8ToWide(std::string_view text);
// Characters the ANSI code page lacks become "_" (never "?", which would read as a wildcard).
std::string Utf8ToAnsi(std::string_view text);
std::wstring AnsiToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// Entry names stored without the UTF-8 flag, in the OEM code page as Windows archivers write them.
std::string OemToUtf8(std::string_view raw);

}  // namespace pkwlib
