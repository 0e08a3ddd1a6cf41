#include "web/http_client_win.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "portable/number_text.h"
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
  std::vector<char> buffer(256);
  DWORD size = static_cast<DWORD>(buffer.size() - 1);
  if (!api.QueryInfoA(request, query, buffer.data(), &size, nullptr)) {
    // A long value (a redirect's Location): size now says how much it needs.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size > INTERNET_MAX_URL_LENGTH) return {};
    buffer.resize(size + 1);
    if (!api.QueryInfoA(request, query, buffer.data(), &size, nullptr)) return {};
  }
  return std::string(buffer.data(), size);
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
    // A receive waits no longer than the stall check allows.
    DWORD timeout =
        request.stallSeconds && request.stallSeconds * 1000 < kTimeoutMs ? request.stallSeconds * 1000 : kTimeoutMs;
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
    // Redirects are followed by the download itself, which counts them and knows the final URL.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                  INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_KEEP_CONNECTION |
                  INTERNET_FLAG_NO_AUTO_REDIRECT;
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

// Writes the body of a 2xx answer to file; the partial file is kept for a resume unless the
// download was cancelled.
DownloadOutcome ReceiveBody(const WinInetApi& api, const DownloadRequest& request, const DownloadProgress& progress,
                            const MessageState& messages, const std::string& url, HINTERNET get,
                            winlib::unique_file& file, uint64_t offset, uint64_t expected, TransferBounds& bounds) {
  // Where the body goes: a 206 continues at the offset it names, only when that is the one
  // asked for; anything else is the whole file, written from the start.
  uint64_t writeFrom = 0;
  if (StatusCode(api, get) == 206) {
    const auto start = ContentRangeStart(HeaderText(api, get, HTTP_QUERY_CONTENT_RANGE));
    if (!offset || !start || *start != offset)
      return Failed("The server sent another part of " + url + " than the one asked for");
    writeFrom = offset;
  }
  // What passed a bound, or was cancelled, is no partial worth resuming.
  auto discard = [&](DownloadOutcome outcome) {
    file.reset();
    DeleteFileA(request.fileName.c_str());
    return outcome;
  };
  const std::optional<uint64_t> length = ContentLength(api, get);
  if (length) expected = writeFrom + *length;
  if (length) {
    const std::string tooBig = bounds.CheckAnnounced(expected);
    if (!tooBig.empty()) return discard(Failed(tooBig + " for " + url));
  }
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(writeFrom);
  if (!SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
    return Failed("Cannot write " + request.fileName + ": " + winlib::SystemErrorText(GetLastError()));

  ProgressPercent percent;
  uint64_t received = writeFrom;
  // The client hands over a few kilobytes a read: they are gathered and written a chunk at a
  // time, and whatever is held is written before the loop ends any way that keeps the file.
  std::vector<char> buffer(kChunk);
  DWORD held = 0;
  auto writeHeld = [&] {
    DWORD written = 0;
    const bool ok = !held || (WriteFile(file.get(), buffer.data(), held, &written, nullptr) && written == held);
    held = 0;
    return ok;
  };
  const auto cannotWrite = [&] {
    return Failed("Cannot write " + request.fileName + ": " + winlib::SystemErrorText(GetLastError()));
  };
  for (;;) {
    // What has arrived, at most what the chunk has room for: a read of more would wait for all
    // of it, and a server that sends a byte at a time would never be seen to stall.
    DWORD available = 0;
    DWORD read = 0;
    if (!api.QueryDataAvailable(get, &available, 0, 0) ||
        (available &&
         !api.ReadFile(get, buffer.data() + held, available < kChunk - held ? available : kChunk - held, &read))) {
      const DWORD error = GetLastError();
      if (!writeHeld()) return cannotWrite();
      SetLastError(error);
      return Failed(LastInternetError("The download of " + url + " broke off"));
    }
    if (read == 0) break;
    held += read;
    if (held == kChunk && !writeHeld()) return cannotWrite();
    received += read;
    const std::string bounded = bounds.Check(received, GetTickCount64());
    if (!bounded.empty()) return discard(Failed(bounded + " (" + url + ")"));
    const int p = percent.Next(received, expected);
    if (!Report(request, progress, p, BytesReceivedText(messages, received, expected, p)))
      return discard({DownloadResult::Cancelled, "The download of " + url + " was cancelled"});
  }
  if (!writeHeld()) return cannotWrite();
  if (length && received - writeFrom < *length)
    return Failed("The connection closed after " + winlib::GroupedDecimalText(received) + " of " +
                  winlib::GroupedDecimalText(expected) + " bytes of " + url);
  return {DownloadResult::Fetched, {}};
}

bool IsRedirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect answer points, resolved against the URL it answered; '' when it names none.
std::string RedirectTarget(const WinInetApi& api, HINTERNET request, const std::string& base) {
  const std::string location = HeaderText(api, request, HTTP_QUERY_LOCATION);
  if (location.empty()) return {};
  std::vector<char> out(INTERNET_MAX_URL_LENGTH + 1);
  DWORD size = static_cast<DWORD>(out.size());
  if (!api.CombineUrlA(base.c_str(), location.c_str(), out.data(), &size, ICU_NO_ENCODE)) return {};
  return std::string(out.data(), size);
}

std::string TooManyRedirects(const std::string& url) {
  return "The download of " + url + " was redirected more than " + std::to_string(kMaxRedirects) + " times";
}

// The credentials for url: those given with the first URL, only for the server they were
// given for.
UrlCredentials CredentialsFor(const WinInetApi& api, const std::string& url, const std::optional<UrlParts>& first,
                              const UrlCredentials& given) {
  const std::optional<UrlParts> parts = CrackUrl(api, url);
  const bool sameServer =
      first && parts && parts->secure == first->secure && parts->host == first->host && parts->port == first->port;
  return sameServer ? given : UrlCredentials{};
}

// One URL's request: the body written to the file, or where a redirect points.
struct Fetch {
  std::optional<DownloadOutcome> outcome;
  std::string redirect;
};

Fetch FetchOnce(const WinInetApi& api, const DownloadRequest& request, const DownloadProgress& progress,
                const MessageState& messages, const std::string& url, const UrlCredentials& user,
                TransferBounds& bounds) {
  const std::optional<UrlParts> parts = CrackUrl(api, url);
  if (!parts) return {Failed("Not an http:// or https:// address: " + url), {}};
  Session session(api, request, *parts, user);
  if (!session.Open()) return {Failed(LastInternetError("Cannot open an internet connection")), {}};

  // The size first; a failed HEAD is left to the GET, which fails the same way with its reason.
  uint64_t expected = 0;
  if (InternetHandle head = session.Send("HEAD", {})) {
    const unsigned status = StatusCode(api, head.get());
    if (status >= 400)
      return {Failed(HttpStatusError(status, HeaderText(api, head.get(), HTTP_QUERY_STATUS_TEXT))), {}};
    if (status >= 200 && status <= 299) expected = ContentLength(api, head.get()).value_or(0);
  }

  WIN32_FILE_ATTRIBUTE_DATA partial{};
  const uint64_t partialSize = GetFileAttributesExA(request.fileName.c_str(), GetFileExInfoStandard, &partial)
                                   ? (static_cast<uint64_t>(partial.nFileSizeHigh) << 32) | partial.nFileSizeLow
                                   : 0;
  const uint64_t offset = ResumeOffset(request.resume, partialSize);

  const std::string range = offset ? "Range: bytes=" + std::to_string(offset) + "-\r\n" : std::string();
  InternetHandle get = session.Send("GET", range);
  if (!get) return {Failed(LastInternetError("The download of " + url + " failed")), {}};
  const unsigned status = StatusCode(api, get.get());
  if (IsRedirect(status)) {
    std::string target = RedirectTarget(api, get.get(), url);
    if (target.empty()) return {Failed("The server redirected " + url + " to no address"), {}};
    return {std::nullopt, std::move(target)};
  }
  if (status < 200 || status > 299)
    return {Failed(HttpStatusError(status, HeaderText(api, get.get(), HTTP_QUERY_STATUS_TEXT))), {}};

  if (!CreateFolderOf(request.fileName)) return {Failed("Cannot create the folder of " + request.fileName), {}};
  winlib::unique_file file(CreateFileA(request.fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {Failed("Cannot write " + request.fileName + ": " + winlib::SystemErrorText(GetLastError())), {}};
  return {ReceiveBody(api, request, progress, messages, url, get.get(), file, offset, expected, bounds), {}};
}

}  // namespace

DownloadOutcome HttpClientDownload(const DownloadRequest& request, const DownloadProgress& progress,
                                   const MessageState& messages) {
  const WinInetApi* api = WinInet();
  if (!api) return Failed("WinINet (wininet.dll) is not available");
  std::string url = request.url;
  const UrlCredentials credentials = SplitUrlCredentials(url);
  const std::optional<UrlParts> first = CrackUrl(*api, url);
  TransferBounds bounds(request.maxSize, request.stallSeconds, request.stallBytes, request.timeLimitSeconds,
                        GetTickCount64());
  for (int redirects = 0;; ++redirects) {
    Fetch fetch =
        FetchOnce(*api, request, progress, messages, url, CredentialsFor(*api, url, first, credentials), bounds);
    if (fetch.outcome) {
      if (fetch.outcome->Fetched()) fetch.outcome->finalUrl = url;
      return *fetch.outcome;
    }
    if (redirects == kMaxRedirects) return Failed(TooManyRedirects(request.url));
    url = fetch.redirect;
  }
}

std::optional<std::string> ResolveRedirects(const DownloadRequest& request, const std::string& url,
                                            const UrlCredentials& user, std::string& error) {
  const WinInetApi* api = WinInet();
  if (!api) return url;
  const std::optional<UrlParts> first = CrackUrl(*api, url);
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    const std::optional<UrlParts> parts = CrackUrl(*api, current);
    if (!parts) return current;
    Session session(*api, request, *parts, CredentialsFor(*api, current, first, user));
    InternetHandle head = session.Open() ? session.Send("HEAD", {}) : InternetHandle();
    if (!head || !IsRedirect(StatusCode(*api, head.get()))) return current;
    std::string target = RedirectTarget(*api, head.get(), current);
    if (target.empty()) return current;
    if (redirects == kMaxRedirects) {
      error = TooManyRedirects(url);
      return std::nullopt;
    }
    current = std::move(target);
  }
}

}  // namespace pkw
