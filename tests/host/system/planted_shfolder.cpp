// A shfolder.dll as someone could plant it beside a downloaded setup program: it answers every
// shell folder with a marker, so a test sees whether the program loaded it.
#include <windows.h>

#include <cstring>
#include <cwchar>

extern "C" __declspec(dllexport) HRESULT WINAPI SHGetFolderPathA(HWND, int, HANDLE, DWORD, LPSTR path) {
  strcpy(path, "C:\\planted\\");
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI SHGetFolderPathW(HWND, int, HANDLE, DWORD, LPWSTR path) {
  wcscpy(path, L"C:\\planted\\");
  return S_OK;
}
