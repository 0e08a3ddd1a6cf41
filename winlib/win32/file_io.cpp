/*
 * Splits whole-buffer reads and writes into pieces of at most 1 MiB so each count fits a DWORD,
 * looping because the system may move fewer bytes than asked.
 */
#include "win32/file_io.h"

#include <algorithm>

namespace winlib {

namespace {

constexpr size_t kPiece = size_t{1} << 20;

}  // namespace

bool ReadExactly(HANDLE file, char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min(size - done, kPiece));
    DWORD got = 0;
    // A read of 0 bytes means the file ended, so a short file fails instead of looping forever.
    if (!ReadFile(file, data + done, want, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kPiece));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    // A partial write advances by what was taken and retries the rest.
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace winlib
