/*
 * Gives 8-bit path answers for the program's module name, arguments and shell folders. Each helper
 * first tries the 8-bit call. Where the text holds "?", or the folder is missing, it asks the
 * 16-bit call and keeps that path's short form instead. The same file also starts programs through
 * the shell and waits for them while pumping messages, shows the folder dialog and makes GUID
 * text. SystemDir is filled once during static initialization.
 */
#include "system/shell_utils_win.h"

#include <shellapi.h>

#include <vector>

#include "core/command_line.h"
#include "core/path_text.h"
#include "portable/number_text.h"
#include "win32/com.h"
#include "win32/handle.h"
#include "win32/system_library.h"

namespace pkw {

namespace {

std::string Narrow(const wchar_t* w) {
  // The count includes the terminator: L"ab" gives n=3, a 3-byte string, then a resize to 2. A
  // count of 1 or less means empty or failed.
  int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<size_t>(n - 1));
  return s;
}

// The short form of a 16-bit path, in 8 bits; '' when there is none.
std::string ShortPathOf(const wchar_t* longPath) {
  // 32768 wide characters covers the longest path Win32 accepts. An answer at or above the buffer
  // size is the size needed, and so is treated as no short form.
  std::vector<wchar_t> buf(32768);
  DWORD n = GetShortPathNameW(longPath, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return std::string();
  return Narrow(buf.data());
}

// Windows file names cannot hold "?", so one here marks a character the code page replaced.
bool NeedsShortName(const std::string& path) { return path.find('?') != std::string::npos; }

bool IsFolder(const std::string& path) {
  DWORD attrs = GetFileAttributesA(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

template <class F>
F ProcOf(HMODULE h, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
}

}  // namespace

std::string ReadSystemFolder(SystemFolderReader read) {
  char folder[MAX_PATH + 1] = {};
  const UINT length = read(folder, static_cast<UINT>(sizeof folder));
  // The reader answers the length without a terminator, or the size it needs when the buffer is
  // too small. A length above MAX_PATH is therefore never text.
  if (length < 1 || length > MAX_PATH) return std::string();
  return IncludeBackslash(std::string_view(folder, length));
}

// A namespace-scope object, filled by dynamic initialization before main runs.
const std::string SystemDir = ReadSystemFolder(GetSystemDirectoryA);

std::string AnsiPathSafe(const wchar_t* path) {
  std::string text = Narrow(path);
  return NeedsShortName(text) ? ShortPathOf(path) : text;
}

// An answer equal to the buffer size means truncation, so text is left empty. Empty text holds no
// "?", so no fallback is tried, and 0 is returned with an empty buffer.
DWORD GetModuleFileNameSafe(HMODULE module, char* buffer, DWORD size) {
  std::vector<char> full(32768);
  DWORD n = GetModuleFileNameA(module, full.data(), static_cast<DWORD>(full.size()));
  std::string text(full.data(), n < full.size() ? n : 0);
  if (NeedsShortName(text)) {
    std::vector<wchar_t> wide(32768);
    DWORD wn = GetModuleFileNameW(module, wide.data(), static_cast<DWORD>(wide.size()));
    if (wn > 0 && wn < wide.size()) {
      std::string shortPath = ShortPathOf(wide.data());
      if (!shortPath.empty()) text = shortPath;
    }
  }
  if (size == 0) return ERROR_INSUFFICIENT_BUFFER;
  // With size 10 and a 15-character path, 9 characters and a NUL are copied and 122 is returned.
  if (text.size() >= size) {
    memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    return ERROR_INSUFFICIENT_BUFFER;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

std::string ParamStrSafe(int index) {
  // Index 0 comes from the module file name, with the short-name fallback, instead of from the
  // command line.
  if (index == 0) {
    std::vector<char> buf(32768);
    DWORD n = GetModuleFileNameSafe(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    return n == ERROR_INSUFFICIENT_BUFFER ? std::string() : std::string(buf.data(), n);
  }
  return ParamStrFromCommandLine(GetCommandLineA(), index);
}

bool GetFolderPathSafe(int csidl, std::string& path) {
  using FolderPathA = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
  using FolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  // Never a shfolder.dll planted beside the setup program.
  const winlib::unique_hmodule shfolder(winlib::LoadSystemLibrary("shfolder.dll"));
  if (!shfolder) return false;
  auto getW = ProcOf<FolderPathW>(shfolder.get(), "SHGetFolderPathW");
  auto getA = ProcOf<FolderPathA>(shfolder.get(), "SHGetFolderPathA");
  if (!getA) return false;
  char buf[MAX_PATH + 1] = {};
  HRESULT hr = getA(GetDesktopWindow(), csidl, nullptr, 0, buf);
  // Only S_FALSE and E_INVALIDARG count as failure for the 8-bit call. The 16-bit retry rejects
  // E_FAIL and E_INVALIDARG instead.
  bool ok = hr != S_FALSE && hr != E_INVALIDARG;
  if (ok) path = buf;
  // A failed retry leaves path holding the 8-bit answer while returning false. ShellFolder clears
  // it for that reason.
  if (ok && (NeedsShortName(path) || !IsFolder(path))) {
    ok = false;
    if (getW) {
      std::vector<wchar_t> wide(MAX_PATH + 1);
      hr = getW(GetDesktopWindow(), csidl, nullptr, 0, wide.data());
      if (hr != E_FAIL && hr != E_INVALIDARG) {
        std::string shortPath = ShortPathOf(wide.data());
        if (!shortPath.empty()) {
          path = shortPath;
          ok = true;
        }
      }
    }
  }
  return ok;
}

bool GetPathFromIDListSafe(LPCITEMIDLIST list, char* buffer) {
  BOOL ok = SHGetPathFromIDListA(list, buffer);
  std::string text = ok ? buffer : "";
  // The buffer already holds the 8-bit path, and that path is an existing folder without "?".
  if (!NeedsShortName(text) && IsFolder(text)) return true;
  std::vector<wchar_t> wide(MAX_PATH + 1);
  ok = SHGetPathFromIDListW(list, wide.data());
  if (ok) {
    // At most 259 characters plus the NUL fit the caller's MAX_PATH buffer. When no short form
    // exists the buffer gets "" and true is still returned.
    std::string shortPath = ShortPathOf(wide.data()).substr(0, MAX_PATH - 1);
    memcpy(buffer, shortPath.c_str(), shortPath.size() + 1);
  }
  return ok != 0;
}

std::string ShellFolder(int csidl) {
  std::string value;
  LPITEMIDLIST list = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(GetDesktopWindow(), csidl, &list)) && list) {
    char path[MAX_PATH] = {};
    if (GetPathFromIDListSafe(list, path)) value = path;
    CoTaskMemFree(list);
  }
  // A true answer with an empty path falls through here as well.
  if (value.empty() && !GetFolderPathSafe(csidl, value)) value.clear();
  return IncludeBackslash(value);
}

bool BrowseForFolder(std::string_view title, std::wstring_view rootFolder, std::string& folder, HWND owner) {
  folder.clear();
  winlib::ComPtr<IMalloc> malloc;
  if (FAILED(SHGetMalloc(malloc.put())) || !malloc) return false;
  // The dialog writes the chosen item's display name into this buffer, which must hold MAX_PATH
  // bytes.
  char* displayName = static_cast<char*>(malloc->Alloc(MAX_PATH));
  LPITEMIDLIST root = nullptr;
  if (!rootFolder.empty()) {
    winlib::ComPtr<IShellFolder> desktop;
    if (SUCCEEDED(SHGetDesktopFolder(desktop.put())) && desktop) {
      std::wstring rootText(rootFolder);
      // When parsing fails, root stays null and the dialog starts at the desktop.
      desktop->ParseDisplayName(nullptr, nullptr, rootText.data(), nullptr, &root, nullptr);
    }
  }
  std::string titleText(title);
  BROWSEINFOA bi = {};
  bi.hwndOwner = owner;
  bi.pidlRoot = root;
  bi.pszDisplayName = displayName;
  bi.lpszTitle = titleText.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
  bool result = false;
  if (chosen) {
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(chosen, path)) folder = path;
    malloc->Free(chosen);
    // A choice counts as success even when it has no file-system path; folder then stays empty.
    result = true;
  }
  if (root) malloc->Free(root);
  malloc->Free(displayName);
  return result;
}

int GetScreenDpi() {
  HDC dc = GetDC(nullptr);
  if (!dc) return -1;
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi;
}

int RunAndWait(std::string_view file, std::string_view parameters, std::string_view folder, bool show, bool wait) {
  std::string fileText(file), paramText(parameters), folderText(folder);
  SHELLEXECUTEINFOA sei = {};
  sei.cbSize = sizeof sei;
  // NOCLOSEPROCESS makes the shell hand back the process handle, which is then owned below. NO_UI
  // keeps the shell's error dialogs away.
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = "open";
  sei.lpFile = fileText.c_str();
  sei.lpParameters = paramText.c_str();
  sei.lpDirectory = folderText.c_str();
  sei.nShow = show ? SW_SHOW : SW_HIDE;
  if (!ShellExecuteExA(&sei)) {
    sei.lpVerb = nullptr;
    if (!ShellExecuteExA(&sei)) return -1;
  }
  if (!sei.hProcess) return 0;
  const winlib::unique_handle process(sei.hProcess);
  if (wait) {
    // Wakes for the process's end or for a message; messages are handled between waits. A
    // quit request is kept for the program's own message loop.
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          quit = true;
          quitCode = msg.wParam;
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      // The one-second timeout makes the loop check the queue again even when no message wakes it.
      // WAIT_FAILED also ends the wait, so a bad handle cannot loop forever.
      DWORD r = MsgWaitForMultipleObjects(1, &sei.hProcess, FALSE, 1000, QS_ALLINPUT);
      if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
    }
    // PeekMessage removed WM_QUIT from the queue, so it is posted again for the caller's loop.
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) code = static_cast<DWORD>(-1);
  return static_cast<int>(code);
}

std::string NewGuidUpper() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return std::string();
  using winlib::HexText;
  std::string text = "{" + HexText(guid.Data1, 8) + "-" + HexText(guid.Data2, 4) + "-" + HexText(guid.Data3, 4) + "-";
  // A dash goes before the third byte of Data4, splitting its 8 bytes into 2 and 6 for the usual
  // 8-4-4-4-12 layout.
  for (int i = 0; i < 8; ++i) text += (i == 2 ? "-" : "") + HexText(guid.Data4[i], 2);
  return text + "}";
}

}  // namespace pkw
