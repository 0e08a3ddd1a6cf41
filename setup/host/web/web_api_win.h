#pragma once
// urlmon.dll and wininet.dll bound at run time, each loaded by its full system path: a bare
// name would be searched for in the setup program's own folder first, where anyone who can put
// a file beside it could plant one. A system without urlmon's download functions uses the
// fallback client; one without WinINet cannot download at all.
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>

#include <string>

#include "win32/handle.h"

namespace pkw {

struct UrlMonApi {
  decltype(&::URLDownloadToFileA) DownloadToFileA;
  decltype(&::URLDownloadToCacheFileA) DownloadToCacheFileA;
};

struct WinInetApi {
  decltype(&::InternetOpenA) OpenA;
  decltype(&::InternetConnectA) ConnectA;
  decltype(&::HttpOpenRequestA) OpenRequestA;
  decltype(&::HttpSendRequestA) SendRequestA;
  decltype(&::HttpQueryInfoA) QueryInfoA;
  decltype(&::InternetReadFile) ReadFile;
  decltype(&::InternetQueryDataAvailable) QueryDataAvailable;
  decltype(&::InternetSetOptionA) SetOptionA;
  decltype(&::InternetCloseHandle) CloseHandle;
  decltype(&::InternetCrackUrlA) CrackUrlA;
  decltype(&::InternetCombineUrlA) CombineUrlA;
  decltype(&::DeleteUrlCacheEntryA) DeleteUrlCacheEntryA;
};

// The bound functions, loaded on first use (thread-safe); null when the library or one of its
// functions is missing. A failed load is tried again by the next call.
const UrlMonApi* UrlMon();
const WinInetApi* WinInet();

// WinINet's text for its own error codes (12001..), the system's for the others.
std::string InternetErrorText(DWORD code);

void CloseInternetHandle(HINTERNET h) noexcept;
using InternetHandle = winlib::UniqueHandle<HINTERNET, CloseInternetHandle>;

}  // namespace pkw
