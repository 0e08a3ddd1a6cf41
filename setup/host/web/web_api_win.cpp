/*
 * Loads urlmon.dll and wininet.dll on first request and binds the functions the download code
 * calls. Each library is guarded by its own LoadedLibrary lock, so concurrent first calls load it
 * once. A library is kept only when every function it is asked for binds. Otherwise it is freed,
 * and a later call tries again. The file also turns WinINet and system error codes into text.
 */
#include "web/web_api_win.h"

#include <optional>

#include "portable/threads.h"
#include "win32/error.h"
#include "win32/system_library.h"

namespace pkw {

namespace {

template <typename F>
bool Bind(HMODULE dll, F& fn, const char* name) {
  // Goes through void* to turn the FARPROC into the field's own pointer type. A missing export
  // leaves the field null.
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  return fn != nullptr;
}

std::optional<UrlMonApi> BindUrlMon(HMODULE dll) {
  UrlMonApi a{};
  // Both exports must be present, so a half-bound API is never returned.
  if (!Bind(dll, a.DownloadToFileA, "URLDownloadToFileA") ||
      !Bind(dll, a.DownloadToCacheFileA, "URLDownloadToCacheFileA"))
    return std::nullopt;
  return a;
}

std::optional<WinInetApi> BindWinInet(HMODULE dll) {
  WinInetApi a{};
  // Any missing export fails the whole binding, and the library is then freed by Load.
  if (!Bind(dll, a.OpenA, "InternetOpenA") || !Bind(dll, a.ConnectA, "InternetConnectA") ||
      !Bind(dll, a.OpenRequestA, "HttpOpenRequestA") || !Bind(dll, a.SendRequestA, "HttpSendRequestA") ||
      !Bind(dll, a.QueryInfoA, "HttpQueryInfoA") || !Bind(dll, a.ReadFile, "InternetReadFile") ||
      !Bind(dll, a.QueryDataAvailable, "InternetQueryDataAvailable") ||
      !Bind(dll, a.SetOptionA, "InternetSetOptionA") || !Bind(dll, a.CloseHandle, "InternetCloseHandle") ||
      !Bind(dll, a.CrackUrlA, "InternetCrackUrlA") || !Bind(dll, a.CombineUrlA, "InternetCombineUrlA") ||
      !Bind(dll, a.DeleteUrlCacheEntryA, "DeleteUrlCacheEntryA"))
    return std::nullopt;
  return a;
}

// A system library loaded once for the rest of the process, and its bound functions.
template <typename Api>
struct LoadedLibrary {
  winlib::Lock lock;
  std::optional<Api> api;
  HMODULE module = nullptr;  // kept loaded: the bound functions point into it
};

// Loads the library once and binds it; a failure frees it again.
template <typename Api, typename BindFn>
const Api* Load(const char* name, BindFn bind, LoadedLibrary<Api>& library) {
  winlib::LockGuard guard(library.lock);
  // After the first success, the bound table is returned without loading again. A failure is not
  // remembered, so the next call retries.
  if (library.api) return &*library.api;
  // dll frees the library on either failing return. release keeps it loaded for the process.
  winlib::unique_hmodule dll(winlib::LoadSystemLibrary(name));
  if (!dll) return nullptr;
  library.api = bind(dll.get());
  if (!library.api) return nullptr;
  library.module = dll.release();
  return &*library.api;
}

// Process-wide: the libraries stay loaded for the process, and any thread may ask for them.
LoadedLibrary<UrlMonApi> urlMon;
LoadedLibrary<WinInetApi> winInet;

}  // namespace

const UrlMonApi* UrlMon() { return Load("urlmon.dll", BindUrlMon, urlMon); }

const WinInetApi* WinInet() { return Load("wininet.dll", BindWinInet, winInet); }

std::string InternetErrorText(DWORD code) {
  // The WinInet() call makes sure winInet.module is loaded before FormatMessageA reads messages
  // from it.
  if (code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST && WinInet()) {
    char* buffer = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                       winInet.module, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    // owned frees the buffer FormatMessageA allocated, on every path.
    const winlib::unique_hlocal_ptr<char> owned(buffer);
    if (n != 0 && buffer) {
      std::string text(buffer, n);
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
      if (!text.empty()) return text;
    }
    // Wine's wininet.dll carries no message table: the codes a download meets most, named here.
    static const struct {
      DWORD code;
      const char* text;
    } kKnown[] = {
        {ERROR_INTERNET_TIMEOUT, "The operation timed out"},
        {ERROR_INTERNET_NAME_NOT_RESOLVED, "The server name could not be resolved"},
        {ERROR_INTERNET_CANNOT_CONNECT, "The connection to the server could not be made"},
        {ERROR_INTERNET_CONNECTION_ABORTED, "The connection with the server was ended"},
        {ERROR_INTERNET_CONNECTION_RESET, "The connection with the server was reset"},
        {ERROR_INTERNET_SEC_CERT_DATE_INVALID, "The server's certificate has expired or is not yet valid"},
        {ERROR_INTERNET_SEC_CERT_CN_INVALID, "The server's certificate names another host"},
        {ERROR_INTERNET_INVALID_CA, "The server's certificate is not issued by a trusted authority"},
        {ERROR_INTERNET_SEC_CERT_REVOKED, "The server's certificate has been revoked"},
        {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "The secure channel to the server failed"},
        {ERROR_HTTP_INVALID_SERVER_RESPONSE, "The server's response could not be read"},
    };
    for (const auto& known : kKnown)
      if (known.code == code) return std::string(known.text) + " (" + std::to_string(code) + ")";
    // An unknown WinINet code yields only its number.
    return "Internet error " + std::to_string(code);
  }
  std::string text = winlib::SystemErrorText(code);
  // Codes outside the WinINet range use the system text, or just the number.
  return text.empty() ? "Error " + std::to_string(code) : text;
}

void CloseInternetHandle(HINTERNET h) noexcept {
  // With no WinINet loaded there is nothing to close, and the call does nothing.
  if (const WinInetApi* api = WinInet()) api->CloseHandle(h);
}

}  // namespace pkw
