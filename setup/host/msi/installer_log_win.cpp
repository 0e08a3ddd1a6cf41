// The installer's log appended to the setup log, a piece at a time.
#include "msi/installer_log_win.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "log/setup_log.h"
#include "msi/msi_run_text.h"
#include "win32/handle.h"

namespace pkw {

namespace {

// One piece of the installer's log decoded: how many of its bytes were used. A piece that
// ends inside a character (an odd byte or a lone high surrogate of UTF-16, a lead byte of a
// double-byte code page) leaves that character to the next one; the last piece uses all,
// dropping an odd byte of UTF-16.
size_t DecodeInstallerLogPiece(std::string_view bytes, bool utf16, bool last, std::wstring& wide) {
  wide.clear();
  if (utf16) {
    const auto unit = [bytes](size_t i) {
      return static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                  (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    size_t whole = bytes.size() & ~size_t{1};
    if (!last && whole >= 2 && unit(whole - 2) >= 0xD800 && unit(whole - 2) <= 0xDBFF) whole -= 2;
    wide.resize(whole / 2);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = unit(2 * i);
    return last ? bytes.size() : whole;
  }
  size_t whole = bytes.size();
  for (size_t i = 0; !last && i < bytes.size(); ++i) {
    if (!IsDBCSLeadByte(static_cast<BYTE>(bytes[i]))) continue;
    if (i + 1 == bytes.size()) whole = i;
    ++i;
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(whole), nullptr, 0);
  wide.resize(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(whole), wide.data(), n);
  return whole;
}

}  // namespace

void AppendInstallerLog(const std::string& installerLog) {
  winlib::unique_file file(CreateFileA(installerLog.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  constexpr DWORD kPiece = 64 * 1024;
  std::string bytes;  // what the last piece left over, then the next piece
  std::wstring wide, lines;
  bool first = true, utf16 = false, afterCr = false;
  for (;;) {
    const size_t carried = bytes.size();
    bytes.resize(carried + kPiece);
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + carried, kPiece, &got, nullptr)) got = 0;
    bytes.resize(carried + got);
    const bool last = got == 0;
    if (first) {
      first = false;
      utf16 = InstallerLogIsUtf16(bytes);
      if (utf16 && bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') bytes.erase(0, 2);
    }
    bytes.erase(0, DecodeInstallerLogPiece(bytes, utf16, last, wide));
    // The installer may end its lines with LF alone; the setup log's lines end with CR LF. A CR
    // that ends one piece pairs with the LF that opens the next.
    lines.clear();
    for (wchar_t c : wide) {
      if (c == L'\n' && !afterCr) lines += L'\r';
      lines += c;
      afterCr = c == L'\r';
    }
    if (!lines.empty() && !AppendSetupLogText(lines)) return;  // the setup log's errors only lose lines
    if (last) return;
  }
}

}  // namespace pkw
