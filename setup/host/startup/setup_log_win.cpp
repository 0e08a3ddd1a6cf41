// Writing the setup log file.
#include <windows.h>

#include "core/engine_state.h"
#include "startup/setup_log.h"

namespace pkw {

// The first WriteSetupLog or WriteSetupLogHeader of the run clears this, and that write starts the
// log afresh while later ones append. AppendSetupLogText leaves it as it is.
bool FirstLogWrite = true;

namespace {

// Each write opens the file, writes and closes it again through this holder. FILE_SHARE_READ lets
// others read the log while it is open but not write it.
class LogFile {
 public:
  LogFile(const std::string& name, DWORD disposition)
      : h_(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~LogFile() {
    if (Open()) CloseHandle(h_);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  bool Open() const { return h_ != INVALID_HANDLE_VALUE; }
  bool SeekEnd() const {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(h_, zero, nullptr, FILE_END) != 0;
  }
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

// The log's UTF-16LE is wchar_t as it lies in memory.
static_assert(sizeof(wchar_t) == 2);

// A write that stores fewer bytes than asked counts as failed.
bool WriteBytes(HANDLE file, const void* data, size_t size) {
  const DWORD bytes = static_cast<DWORD>(size);
  DWORD written = 0;
  return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

bool WriteAnsiLine(HANDLE file, std::string_view text) {
  const std::string line = std::string(text) + "\r\n";
  return WriteBytes(file, line.data(), line.size());
}

bool WriteLine(HANDLE file, std::string_view text) {
  // NT systems get UTF-16 converted from the ANSI code page, and others get the ANSI text as it
  // is.
  return IsNT() ? WriteUtf16Line(file, text) : WriteAnsiLine(file, text);
}

// UTF-16 text in the log's encoding.
bool WriteText(HANDLE file, std::wstring_view text) {
  if (IsNT()) return WriteBytes(file, text.data(), text.size() * sizeof(wchar_t));
  const int length = static_cast<int>(text.size());
  // Other systems get the text in the ANSI code page: one call sizes the result, a second converts
  // into a buffer of that size.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, ansi.data(), n, nullptr, nullptr);
  return WriteBytes(file, ansi.data(), ansi.size());
}

// Creates every missing folder above the file.
void CreateParentFolders(const std::string& file) {
  const size_t last = file.find_last_of("\\/");
  // A name with no separator, or whose only separator comes first, has no folder to create.
  if (last == std::string::npos || last == 0) return;
  // E.g. "C:\Logs\Run\setup.log" creates "C:\Logs" and then "C:\Logs\Run". The "C:" before the
  // first separator is skipped, and failures, such as a folder that exists, are ignored.
  for (size_t p = file.find_first_of("\\/", 1); p != std::string::npos && p <= last; p = file.find_first_of("\\/", p + 1)) {
    if (p > 0 && file[p - 1] == ':') continue;  // drive root
    CreateDirectoryA(file.substr(0, p).c_str(), nullptr);
  }
}

}  // namespace

// The high bit of GetVersion's result is clear only on the NT platform.
bool IsNT() { return (GetVersion() & 0x80000000u) == 0; }

bool WriteUtf16Line(void* file, std::string_view text) {
  const std::string line = std::string(text) + "\r\n";
  const int n = MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), wide.data(), n);
  return WriteBytes(static_cast<HANDLE>(file), wide.data(), wide.size() * sizeof(wchar_t));
}

bool AppendSetupLogText(std::wstring_view text) {
  const std::string name = Engine().paths.LogFileName;
  if (name.empty()) return false;
  // An empty text succeeds without opening the file, and OPEN_ALWAYS creates a missing log.
  if (text.empty()) return true;
  LogFile log(name, OPEN_ALWAYS);
  return log.Open() && log.SeekEnd() && WriteText(log.Get(), text);
}

void WriteSetupLog(std::string_view line) {
  const std::string name = Engine().paths.LogFileName;
  if (name.empty()) return;
  if (FirstLogWrite) {
    FirstLogWrite = false;
    LogFile truncate(name, CREATE_ALWAYS);
    // If the log cannot be created this line is lost, but later calls no longer try to truncate
    // it.
    if (!truncate.Open()) return;
  }
  LogFile log(name, OPEN_EXISTING);
  if (log.Open() && log.SeekEnd()) WriteLine(log.Get(), line);
}

void WriteSetupLogHeader(const InstallerRunHeader& header) {
  const std::string name = Engine().paths.LogFileName;
  if (name.empty()) return;
  CreateParentFolders(name);
  // The header appends only after an earlier write of this run, and only to a file that is still
  // there. Otherwise it starts the log afresh.
  const bool append = !FirstLogWrite && GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  FirstLogWrite = false;
  LogFile log(name, append ? OPEN_EXISTING : CREATE_ALWAYS);
  if (!log.Open() || (append && !log.SeekEnd())) return;
  for (const std::string& part : SetupLogHeaderParts(header))
    if (!WriteLine(log.Get(), part)) return;
}

}  // namespace pkw
