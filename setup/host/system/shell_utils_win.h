#pragma once
// The program's own path and arguments, shell folders, the folder-browse dialog, the screen's
// resolution and starting programs through the shell. Paths are 8-bit texts; where the code
// page cannot hold a name, the 16-bit call's short (8.3) form stands in.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <string_view>

namespace pkw {

// The Windows system folder with a trailing backslash, read once at program start.
extern const std::string SystemDir;

// A system folder reader's answer (GetSystemDirectoryA and its kin) with a trailing backslash.
// '' when the reader fails or answers a length above 260: that is the size the folder would
// need, and the buffer holds no such text.
using SystemFolderReader = UINT(WINAPI*)(LPSTR buffer, UINT size);
std::string ReadSystemFolder(SystemFolderReader read);

// A 16-bit path in 8 bits; where the code page cannot hold a name, its short (8.3) form ('' when
// it has none).
std::string AnsiPathSafe(const wchar_t* path);

// Argument index of the program's command line; 0 is the program's own full path.
std::string ParamStrSafe(int index);

// GetModuleFileNameA, falling back to the short form of the 16-bit name when the 8-bit one
// holds "?". Returns the length copied, or ERROR_INSUFFICIENT_BUFFER (122) when the path does
// not fit (the buffer then holds as much as fits, NUL-terminated).
DWORD GetModuleFileNameSafe(HMODULE module, char* buffer, DWORD size);

// A shell folder (CSIDL) through shfolder.dll, with the 16-bit short-name fallback.
bool GetFolderPathSafe(int csidl, std::string& path);

// The path of a shell item list into a buffer of MAX_PATH bytes, with the 16-bit fallback.
bool GetPathFromIDListSafe(LPCITEMIDLIST list, char* buffer);

// A shell folder (CSIDL) with a trailing backslash: the shell's item list, else shfolder.dll;
// '' when the system has none. The one shell road of the system information statements and
// the installed state.
std::string ShellFolder(int csidl);

// The shell's folder dialog; false and an empty folder on cancel.
bool BrowseForFolder(std::string_view title, std::wstring_view rootFolder, std::string& folder, HWND owner);

// Horizontal pixels per logical inch of the screen; -1 without a device context.
int GetScreenDpi();

// Starts a program or document through the shell ("open", then the default verb). With wait,
// waits for the program, handling this thread's messages meanwhile. Returns the exit code;
// STILL_ACTIVE (259) without wait; -1 when the shell cannot start it; 0 when the shell hands
// a document to a program that already runs, so that no process comes back.
int RunAndWait(std::string_view file, std::string_view parameters, std::string_view folder, bool show, bool wait);

// A new GUID (COM's), upper case, in braces; '' when the system cannot make one.
std::string NewGuidUpper();

}  // namespace pkw
