#pragma once
// Whole reads and writes on an open file: ReadFile and WriteFile may do less than asked and take
// a DWORD count, so large buffers go in pieces until done.
#include <windows.h>

#include <cstddef>
#include <string_view>

namespace winlib {

// Exactly size bytes from the file's position into data; false when the system fails or the
// file ends first.
bool ReadExactly(HANDLE file, char* data, size_t size);
// Every byte at the file's position; false when the system fails or takes nothing
// (GetLastError is then ERROR_WRITE_FAULT).
bool WriteAll(HANDLE file, std::string_view bytes);

}  // namespace winlib
