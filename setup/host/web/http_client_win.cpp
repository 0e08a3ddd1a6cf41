#include "web/http_client_win.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "web/download_files_win.h"
#include "web/download_text.h"
#include "web/web_api_win.h"
#include "win32/error.h"
#include "win32/handle.h"

namespace pkw {

namespace {

constexpr char kAgent[] = "Mozilla/3.0 (compatible)";
constexpr DWORD kTimeoutMs = 60000;
constexpr DWORD kChunk = 256 * 1024;

DownloadOutcome Failed(std::string error) { return {DownloadResult::Failed, std::move(error)}; }

std::string LastInternetError(std::string_view what) {
  return std::string(what) + ": " + InternetErrorText(GetLastError());
}

struct UrlParts {
  bool secure = false;
  std::string host;
  INTERNET_PORT port = 0;
  std::string path;  // path and query
};

std::optional<UrlParts> CrackUrl(const WinInetApi& api, const std::string& url) {
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  std::vector<char> path(url.size() + 1);
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof(host);
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  if (!api.CrackUrlA(url.c_str(), 0, 0, &parts)) return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  UrlParts out;
  out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  out.host = host;
  out.port = parts.nPort;
  out.path = path.data();
  if (out.path.empty()) out.path = "/";
  return out;
}

unsigned StatusCode(const WinInetApi& api, HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!api.QueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return 0;
  return status;
}

std::string HeaderText(const WinInetApi& api, HINTERNET request, DWORD query) {
  char buffer[256] = {};
  DWORD size = sizeof(buffer) - 1;
  if (!api.QueryInfoA(request, query, buffer, &size, nullptr)) return {};
  return std::string(buffer, size);
}

std::optional<uint64_t> ContentLength(const WinInetApi& api, HINTERNET request) {
  const std::string text = HeaderText(api, request, HTTP_QUERY_CONTENT_LENGTH);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

class Session {
 public:
  Session(const WinInetApi& api, const DownloadRequest& request, const UrlParts& url, const UrlCredentials& user)
      : api_(api), request_(request), url_(url) {
    const bool proxied = !request.proxy.empty();
    const std::string proxy = request.proxy + (request.proxyPort.empty() ? "" : ":" + request.proxyPort);
    internet_.reset(api.OpenA(kAgent, proxied ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_PRECONFIG,
                              proxied ? proxy.c_str() : nullptr, nullptr, 0));
    if (!internet_) return;
    DWORD timeout = kTimeoutMs;
    for (DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
      api.SetOptionA(internet_.get(), option, &timeout, sizeof(timeout));
    connection_.reset(api.ConnectA(internet_.get(), url.host.c_str(), url.port,
                                   user.user.empty() ? nullptr : user.user.c_str(),
                                   user.user.empty() ? nullptr : user.password.c_str(), INTERNET_SERVICE_HTTP, 0, 0));
  }
  bool Open() const { return static_cast<bool>(connection_); }

  // A sent request; an empty handle when it could not be sent (GetLastError says why).
  InternetHandle Send(const char* verb, const std::string& headers) {
    static const char* accept[] = {"image/gif", "image/x-xbitmap", "image/jpeg", "image/pjpeg", "*/*", nullptr};
    // Always from the server and never into the URL cache: the file is the only copy kept.
    // No certificate-ignoring flag: a certificate the system does not trust fails the request.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                  INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_KEEP_CONNECTION;
    if (url_.secure) flags |= INTERNET_FLAG_SECURE;
    InternetHandle request(
        api_.OpenRequestA(connection_.get(), verb, url_.path.c_str(), nullptr, nullptr, accept, flags, 0));
    if (!request) return request;
    if (!request_.proxyUser.empty()) {
      api_.SetOptionA(request.get(), INTERNET_OPTION_PROXY_USERNAME, const_cast<char*>(request_.proxyUser.c_str()),
                      static_cast<DWORD>(request_.proxyUser.size()));
      api_.SetOptionA(request.get(), INTERNET_OPTION_PROXY_PASSWORD, const_cast<char*>(request_.proxyPassword.c_str()),
                      static_cast<DWORD>(request_.proxyPassword.size()));
    }
    if (!api_.SendRequestA(request.get(), headers.empty() ? nullptr : headers.c_str(),
                           static_cast<DWORD>(headers.size()), nullptr, 0)) {
      const DWORD error = GetLastError();
      request.reset();
      SetLastError(error);
    }
    return request;
  }

 private:
  const WinInetApi& api_;
  const DownloadRequest& request_;
  const UrlParts& url_;
  InternetHandle internet_;
  InternetHandle connection_;
};

bool Report(const DownloadRequest& request, const DownloadProgress& progress, int percent, const std::string& text) {
  if (progress && !progress(percent, text)) return false;
  if (request.wakeWindow) PostMessageA(reinterpret_cast<HWND>(request.wakeWindow), WM_NULL, 0, 0);
  return true;
}

}  // namespace

DownloadOutcome HttpClientDownload(const DownloadRequest& request, const DownloadProgress& progress) {
  const WinInetApi* api = WinInet();
  if (!api) return Failed("WinINet (wininet.dll) is not available");
  std::string url = request.url;
  const UrlCredentials user = SplitUrlCredentials(url);
  const std::optional<UrlParts> parts = CrackUrl(*api, url);
  if (!parts) return Failed("Not an http:// or https:// address: " + url);
  Session session(*api, request, *parts, user);
  if (!session.Open()) return Failed(LastInternetError("Cannot open an internet connection"));

  // The size first; a failed HEAD is left to the GET, which fails the same way with its reason.
  uint64_t expected = 0;
  if (InternetHandle head = session.Send("HEAD", {})) {
    const unsigned status = StatusCode(*api, head.get());
    if (status >= 400) return Failed(HttpStatusError(status, HeaderText(*api, head.get(), HTTP_QUERY_STATUS_TEXT)));
    expected = ContentLength(*api, head.get()).value_or(0);
  }

  WIN32_FILE_ATTRIBUTE_DATA partial{};
  const uint64_t partialSize = GetFileAttributesExA(request.fileName.c_str(), GetFileExInfoStandard, &partial)
                                   ? (static_cast<uint64_t>(partial.nFileSizeHigh) << 32) | partial.nFileSizeLow
                                   : 0;
  const uint64_t offset = ResumeOffset(request.resume, partialSize);

  const std::string range = offset ? "Range: bytes=" + std::to_string(offset) + "-\r\n" : std::string();
  InternetHandle get = session.Send("GET", range);
  if (!get) return Failed(LastInternetError("The download of " + url + " failed"));
  const unsigned status = StatusCode(*api, get.get());
  if (status < 200 || status > 299)
    return Failed(HttpStatusError(status, HeaderText(*api, get.get(), HTTP_QUERY_STATUS_TEXT)));

  if (!CreateFolderOf(request.fileName)) return Failed("Cannot create the folder of " + request.fileName);
  winlib::unique_file file(CreateFileA(request.fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Failed("Cannot write " + request.fileName + ": " + winlib::SystemErrorText(GetLastError()));

  // Where the body goes: a 206 continues at the offset it names, only when that is the one
  // asked for; anything else is the whole file, written from the start.
  uint64_t writeFrom = 0;
  if (status == 206) {
    const auto start = ContentRangeStart(HeaderText(*api, get.get(), HTTP_QUERY_CONTENT_RANGE));
    if (!offset || !start || *start != offset)
      return Failed("The server sent another part of " + url + " than the one asked for");
    writeFrom = offset;
  }
  const std::optional<uint64_t> length = ContentLength(*api, get.get());
  if (length) expected = writeFrom + *length;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(writeFrom);
  if (!SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
    return Failed("Cannot write " + request.fileName + ": " + winlib::SystemErrorText(GetLastError()));

  ProgressPercent percent;
  uint64_t received = writeFrom;
  std::vector<char> buffer(kChunk);
  for (;;) {
    DWORD read = 0;
    if (!api->ReadFile(get.get(), buffer.data(), kChunk, &read))
      return Failed(LastInternetError("The download of " + url + " broke off"));
    if (read == 0) break;
    DWORD written = 0;
    if (!WriteFile(file.get(), buffer.data(), read, &written, nullptr) || written != read)
      return Failed("Cannot write " + request.fileName + ": " + winlib::SystemErrorText(GetLastError()));
    received += read;
    const int p = percent.Next(received, expected);
    if (!Report(request, progress, p, BytesReceivedText(received, expected, p))) {
      file.reset();
      get.reset();
      DeleteFileA(request.fileName.c_str());
      return {DownloadResult::Cancelled, "The download of " + url + " was cancelled"};
    }
  }
  if (length && received - writeFrom < *length)
    return Failed("The connection closed after " + FormatThousands(received) + " of " + FormatThousands(expected) +
                  " bytes of " + url);
  return {DownloadResult::Fetched, {}};
}

}  // namespace pkw
