// Writing the setup log file.
#include <windows.h>

#include "entry_name.h"
#include "log/setup_log.h"
#include "win32/error.h"
#include "win32/handle.h"

namespace pkw {

// Process-wide like the log file itself: the first write of the process replaces the old log.
bool FirstLogWrite = true;

namespace {

// Holds the pointer given to UseSetupLogFile, not a copy, so that string must outlive every log
// write; null turns logging off and makes LogFileName answer an empty name.
const std::string* LogFile = nullptr;  // the run's LogFileName

std::string LogFileName() { return LogFile ? *LogFile : std::string(); }

// Every write opens and closes the file again; FILE_SHARE_READ lets others read the log while it
// is open, but not write it.
winlib::unique_file OpenLog(const std::string& name, DWORD disposition) {
  return winlib::unique_file(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool SeekEnd(const winlib::unique_file& file) {
  LARGE_INTEGER zero{};
  // Writes then append at the end instead of overwriting from offset zero.
  return SetFilePointerEx(file.get(), zero, nullptr, FILE_END) != 0;
}

// The last path segment names a device whatever folder it is in (CON, NUL, COM1 ...), and
// "\\.\" opens the device namespace itself.
bool NamesDevice(const std::string& name) {
  // rfind from position 0 matches only a prefix, so "\\.\" counts only at the start of the name.
  if (name.rfind("\\\\.\\", 0) == 0) return true;
  // The segment after the last backslash, slash or colon is tested: "C:\logs\NUL" and "C:NUL" both
  // give "NUL".
  const size_t slash = name.find_last_of("\\/:");
  return pkwlib::IsDeviceName(slash == std::string::npos ? name : name.substr(slash + 1));
}

// The log's UTF-16LE is wchar_t as it lies in memory.
static_assert(sizeof(wchar_t) == 2);

bool WriteBytes(HANDLE file, const void* data, size_t size) {
  // The size is narrowed to DWORD, and a short write fails just as a failed call does.
  const DWORD bytes = static_cast<DWORD>(size);
  DWORD written = 0;
  return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

bool WriteAnsiLine(HANDLE file, std::string_view text) {
  const std::string line = std::string(text) + "\r\n";
  return WriteBytes(file, line.data(), line.size());
}

bool WriteLine(HANDLE file, std::string_view text) {
  return IsNT() ? WriteUtf16Line(file, text) : WriteAnsiLine(file, text);
}

// UTF-16 text in the log's encoding.
bool WriteText(HANDLE file, std::wstring_view text) {
  // On NT the UTF-16 units go out as they are; otherwise the text is converted to the ANSI code
  // page, sized by a first call with no buffer.
  if (IsNT()) return WriteBytes(file, text.data(), text.size() * sizeof(wchar_t));
  const int length = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  // Empty text also gives 0 here, which is why AppendSetupLogText answers before reaching this for
  // empty text.
  if (n <= 0) return false;
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, ansi.data(), n, nullptr, nullptr);
  return WriteBytes(file, ansi.data(), ansi.size());
}

// Creates every missing folder above the file.
void CreateParentFolders(const std::string& file) {
  // For "C:\a\b\log.txt" the last separator is at 6: the one at 2 follows ':' and is skipped, then
  // "C:\a" and "C:\a\b" are created; failures such as existing folders are ignored.
  const size_t last = file.find_last_of("\\/");
  // A bare file name, or one whose only separator is at index 0, has no folder to create.
  if (last == std::string::npos || last == 0) return;
  for (size_t p = file.find_first_of("\\/", 1); p != std::string::npos && p <= last;
       p = file.find_first_of("\\/", p + 1)) {
    if (p > 0 && file[p - 1] == ':') continue;  // drive root
    CreateDirectoryA(file.substr(0, p).c_str(), nullptr);
  }
}

}  // namespace

bool UsableSetupLog(const std::string& name, std::string& reason) {
  if (NamesDevice(name)) {
    reason = "the name is a device, not a file";
    return false;
  }
  // Opened as the first log line will open it; a file made here is the log itself.
  const winlib::unique_file log = OpenLog(name, OPEN_ALWAYS);
  if (!log) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // When the open failed on an existing folder, that is reported instead of the system's error
    // text.
    reason = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                 ? std::string("the name is a folder")
                 : winlib::SystemErrorText(error);
    return false;
  }
  // Catches handles that are not disk files, such as pipes or character devices, which the name
  // check did not recognise.
  if (GetFileType(log.get()) != FILE_TYPE_DISK) {
    reason = "the name is a device, not a file";
    return false;
  }
  return true;
}

void UseSetupLogFile(const std::string* logFileName) { LogFile = logFileName; }

// GetVersion sets the high bit on the non-NT Windows family.
bool IsNT() { return (GetVersion() & 0x80000000u) == 0; }

bool WriteUtf16Line(void* file, std::string_view text) {
  // CR LF is added before converting, so the line end is UTF-16 as well.
  const std::string line = std::string(text) + "\r\n";
  const int n = MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), wide.data(), n);
  return WriteBytes(static_cast<HANDLE>(file), wide.data(), wide.size() * sizeof(wchar_t));
}

// Appends without clearing FirstLogWrite, so if no line was written yet, the first WriteSetupLog
// still replaces this text.
bool AppendSetupLogText(std::wstring_view text) {
  const std::string name = LogFileName();
  if (name.empty()) return false;
  if (text.empty()) return true;
  const winlib::unique_file log = OpenLog(name, OPEN_ALWAYS);
  return log && SeekEnd(log) && WriteText(log.get(), text);
}

void WriteSetupLog(std::string_view line) {
  const std::string name = LogFileName();
  if (name.empty()) return;
  // The first line of the process recreates the log empty (CREATE_ALWAYS) and closes it; the open
  // below then appends. If that fails, the line is dropped, but the flag is already cleared.
  if (FirstLogWrite) {
    FirstLogWrite = false;
    if (!OpenLog(name, CREATE_ALWAYS)) return;
  }
  const winlib::unique_file log = OpenLog(name, OPEN_EXISTING);
  if (log && SeekEnd(log)) WriteLine(log.get(), line);
}

void WriteSetupLogHeader(const InstallerRunHeader& header) {
  const std::string name = LogFileName();
  if (name.empty()) return;
  CreateParentFolders(name);
  // The header appends only when this process already wrote to the log and the file still exists;
  // otherwise it starts a new log.
  const bool append = !FirstLogWrite && GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  FirstLogWrite = false;
  const winlib::unique_file log = OpenLog(name, append ? OPEN_EXISTING : CREATE_ALWAYS);
  if (!log || (append && !SeekEnd(log))) return;
  for (const std::string& part : SetupLogHeaderParts(header))
    if (!WriteLine(log.get(), part)) return;
}

}  // namespace pkw
