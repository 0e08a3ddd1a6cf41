/*
 * Fetches a URL into the URL cache through urlmon and copies the finished cache file to the target
 * file. UrlMonDownload first asks where the URL leads with ResolveRedirects, then runs
 * DownloadToCacheFileA with a BindCallback while a TransferWatcher thread polls the growing cache
 * file. The callback and the watcher share the stop reason, the cache file name and the binding
 * under the callback's lock, and either side can abort the transfer. After the call the outcome is
 * picked in a fixed order: a stop, a user cancel, an HTTP or urlmon error, a missing cache file, a
 * short body, and then the copy.
 */
#include "web/url_download_win.h"

#include <objbase.h>
#include <urlmon.h>
#include <windows.h>

#include <atomic>
#include <optional>

#include "portable/number_text.h"
#include "portable/scope_exit.h"
#include "portable/threads.h"
#include "system/file_utils_win.h"
#include "web/download_files_win.h"
#include "web/http_client_win.h"
#include "web/download_text.h"
#include "web/web_api_win.h"
#include "win32/com.h"
#include "win32/error.h"
#include "win32/handle.h"

namespace pkw {

namespace {

// Converts with the system ANSI code page. The measured length counts the terminator, so "abc"
// gives n = 4 and the string is cut back to 3. Null, empty or unconvertible text gives an empty
// string.
std::string Narrow(LPCWSTR text) {
  if (!text || !*text) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// The result is allocated with CoTaskMemAlloc because urlmon takes ownership of the strings
// Authenticate returns. It is null when the allocation fails.
LPWSTR CoTaskCopy(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc(static_cast<size_t>(n) * sizeof(WCHAR)));
  if (out) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out, n);
  return out;
}

// The Content-Length of response headers; none when they carry none.
std::optional<uint64_t> ContentLengthOf(const std::string& headers) {
  // Lines are split on '\n' only. A trailing '\r' stays in the line and is skipped as whitespace
  // by the digit loop.
  for (size_t start = 0; start < headers.size();) {
    size_t end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    const std::string line = headers.substr(start, end - start);
    start = end + 1;
    constexpr char kName[] = "content-length:";
    // The 15-character header name is compared without regard to case. Shorter lines cannot match
    // and are skipped.
    if (line.size() < sizeof(kName) - 1 || CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, line.c_str(),
                                                          sizeof(kName) - 1, kName, sizeof(kName) - 1) != CSTR_EQUAL)
      continue;
    uint64_t value = 0;
    bool digits = false;
    // "Content-Length: 1234\r" gives 1234. Any other character, as in "12a", returns none for the
    // whole headers. A value made only of blanks sets no digits, so the search goes on to the next
    // line.
    for (char c : line.substr(sizeof(kName) - 1)) {
      if (c >= '0' && c <= '9') {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        digits = true;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return std::nullopt;
      }
    }
    if (digits) return value;
  }
  return std::nullopt;
}

// Returns 0 when the file cannot be read, so a cache file not yet created counts as empty for the
// watcher.
uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The reason phrase of a status line "HTTP/1.1 404 Not Found".
std::string ReasonOf(const std::string& headers) {
  // "HTTP/1.1 404 Not Found" gives "Not Found". A line without a second space, such as "HTTP/1.1
  // 200", gives an empty reason.
  const std::string line = headers.substr(0, headers.find_first_of("\r\n"));
  const size_t code = line.find(' ');
  if (code == std::string::npos) return {};
  const size_t reason = line.find(' ', code + 1);
  return reason == std::string::npos ? std::string() : line.substr(reason + 1);
}

// The code is always shown as eight hex digits. The fallback order is urlmon's own table, then the
// system text, then WinINet's text for Win32-facility codes, and the bare code when none of these
// has text.
std::string HResultText(HRESULT hr) {
  const std::string code = "0x" + winlib::HexText(static_cast<uint32_t>(hr), 8);
  // urlmon's own codes have no system text.
  static const struct {
    HRESULT hr;
    const char* text;
  } kKnown[] = {
      {INET_E_INVALID_URL, "The address is not valid"},
      {INET_E_CANNOT_CONNECT, "The connection to the server could not be made"},
      {INET_E_RESOURCE_NOT_FOUND, "The server or the file was not found"},
      {INET_E_DATA_NOT_AVAILABLE, "The server sent no data"},
      {INET_E_DOWNLOAD_FAILURE, "The download failed"},
      {INET_E_CONNECTION_TIMEOUT, "The connection timed out"},
      {INET_E_INVALID_CERTIFICATE, "The server's certificate is not valid"},
  };
  for (const auto& known : kKnown)
    if (known.hr == hr) return std::string(known.text) + " (" + code + ")";
  std::string text = winlib::SystemErrorText(static_cast<DWORD>(hr));
  if (text.empty() && HRESULT_FACILITY(hr) == FACILITY_WIN32) text = InternetErrorText(HRESULT_CODE(hr));
  return text.empty() ? code : text + " (" + code + ")";
}

// One download's callback. urlmon holds it by reference count while it works; the download
// keeps its own reference, so the object outlives the call.
class BindCallback final : public IBindStatusCallback, public IHttpNegotiate, public IAuthenticate {
 public:
  // The request, progress and messages are held by reference, so they must outlive every call
  // urlmon makes into this object.
  BindCallback(const DownloadRequest& request, const DownloadProgress& progress, const MessageState& messages,
               UrlCredentials user)
      : request_(request), progress_(progress), messages_(messages), user_(std::move(user)) {}

  unsigned status = 0;  // the HTTP status, 0 until a response arrived
  // The reason phrase of the last response, used with status in the HTTP error text.
  std::string reason;
  // Kept so the finished cache file can be checked against it: urlmon reports a body cut short as
  // success.
  std::optional<uint64_t> contentLength;
  bool cancelled = false;
  std::string finalUrl;  // the last redirect's target; '' when there was none

  // Read under the lock because the watcher thread asks for it while urlmon writes it.
  std::string CacheFile() const {
    winlib::LockGuard guard(lock_);
    return cacheFile_;
  }
  std::string Stopped() const {
    winlib::LockGuard guard(lock_);
    return stopped_;
  }
  // Ends the transfer for the reason given (the first one wins). Also called by the watcher
  // thread: urlmon under Wine reports nothing while the body arrives.
  void Stop(const std::string& why) {
    // The lock keeps OnStopBinding from releasing binding_ while Abort runs. A later reason never
    // overwrites the first one.
    winlib::LockGuard guard(lock_);
    if (!stopped_.empty()) return;
    stopped_ = why;
    if (binding_) binding_->Abort();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // IAuthenticate is offered only when the URL carried a user name. Without one, urlmon finds no
    // credentials to use.
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
    } else if (riid == IID_IHttpNegotiate) {
      *out = static_cast<IHttpNegotiate*>(this);
    } else if (riid == IID_IAuthenticate && !user_.user.empty()) {
      *out = static_cast<IAuthenticate*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // The count is atomic because urlmon and the watcher thread may add and drop references on
  // different threads.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IBindStatusCallback
  HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override {
    // The binding is kept so that Stop, called from any thread, can abort it.
    winlib::LockGuard guard(lock_);
    if (binding) binding->AddRef();
    binding_.reset(binding);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG max, ULONG statusCode, LPCWSTR statusText) override {
    // Status codes above kBindStatusLast become 0, so BindStatusText only ever receives known
    // values.
    const int bindStatus = statusCode > kBindStatusLast ? 0 : static_cast<int>(statusCode);
    const std::string extra = Narrow(statusText);
    if (bindStatus == kBindStatusCacheFileNameAvailable) {
      winlib::LockGuard guard(lock_);
      cacheFile_ = extra;
    }
    // Every redirect counts. With kMaxRedirects of 5, the sixth stops the download.
    if (bindStatus == kBindStatusRedirecting) {
      finalUrl = extra;
      if (++redirects_ > kMaxRedirects)
        Stop("The download of " + request_.url + " was redirected more than " + std::to_string(kMaxRedirects) +
             " times");
    }
    // A maxSize of 0 means no limit on the received byte count.
    if (bindStatus == kBindStatusDownloadingData && request_.maxSize && progress > request_.maxSize)
      Stop("The server sent more than the " + winlib::GroupedDecimalText(request_.maxSize) + " bytes expected");
    // This also catches a stop made by the watcher thread, and E_ABORT makes urlmon end the
    // transfer.
    if (!Stopped().empty()) return E_ABORT;
    const int p = percent_.Next(progress, max);
    // A false return from the progress function is the user's cancel. It is recorded apart from
    // Stop so the caller can report Cancelled instead of an error.
    if (progress_ && !progress_(p, BindStatusText(messages_, bindStatus, extra, progress, max, p))) {
      cancelled = true;
      return E_ABORT;
    }
    // WM_NULL only wakes the given window's message loop after each report.
    if (request_.wakeWindow) PostMessageA(reinterpret_cast<HWND>(request_.wakeWindow), WM_NULL, 0, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override {
    winlib::LockGuard guard(lock_);
    // Cleared so that a Stop after the end has no binding left to abort.
    binding_.reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
    if (!flags || !info) return E_INVALIDARG;
    // Always ask the server (a stale cache copy is no download), and never show a window: a
    // certificate or authentication problem fails the download instead of asking the user.
    *flags |= BINDF_GETNEWESTVERSION | BINDF_NO_UI | BINDF_SILENTOPERATION;
    // The caller owns cbSize, which names the structure size it passed, so it is kept across the
    // zeroing.
    const ULONG size = info->cbSize;
    ZeroMemory(info, size);
    info->cbSize = size;
    info->dwBindVerb = BINDVERB_GET;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

  // IHttpNegotiate
  HRESULT STDMETHODCALLTYPE BeginningTransaction(LPCWSTR, LPCWSTR, DWORD, LPWSTR* additional) override {
    // No extra request headers are added.
    if (additional) *additional = nullptr;
    return S_OK;
  }
  // A 404, for example, returns E_ABORT. A Content-Length above maxSize stops the download before
  // any body arrives.
  HRESULT STDMETHODCALLTYPE OnResponse(DWORD code, LPCWSTR headers, LPCWSTR, LPWSTR* additional) override {
    if (additional) *additional = nullptr;
    status = code;
    const std::string text = Narrow(headers);
    reason = ReasonOf(text);
    contentLength = ContentLengthOf(text);
    if (contentLength && request_.maxSize && *contentLength > request_.maxSize)
      Stop("The server announced " + winlib::GroupedDecimalText(*contentLength) + " bytes, more than the " +
           winlib::GroupedDecimalText(request_.maxSize) + " expected");
    // An error page is no download: stop before its body goes into the cache.
    return code >= 400 || !Stopped().empty() ? E_ABORT : S_OK;
  }

  // IAuthenticate: the credentials that came with the URL.
  HRESULT STDMETHODCALLTYPE Authenticate(HWND* window, LPWSTR* user, LPWSTR* password) override {
    // The credentials go out as CoTaskMem strings. If either copy fails, the call reports
    // E_OUTOFMEMORY.
    if (!window || !user || !password) return E_INVALIDARG;
    *window = nullptr;
    *user = CoTaskCopy(user_.user);
    *password = CoTaskCopy(user_.password);
    return *user && *password ? S_OK : E_OUTOFMEMORY;
  }

 private:
  const DownloadRequest& request_;
  const DownloadProgress& progress_;
  const MessageState& messages_;
  UrlCredentials user_;
  ProgressPercent percent_;
  // Starts at 1 for the reference held by whoever created the object.
  std::atomic<ULONG> references_{1};
  int redirects_ = 0;
  // Guards cacheFile_, stopped_ and binding_.
  mutable winlib::Lock lock_;  // what the watcher thread reads or calls
  std::string cacheFile_;
  std::string stopped_;
  winlib::ComPtr<IBinding> binding_;
};

// Checks a running download's bounds by the size of its cache file, which grows while the body
// arrives, and stops it once one is passed; ends with the download.
class TransferWatcher {
 public:
  // The start time for the time and stall limits is taken here. The extra reference keeps the
  // callback alive for as long as the thread may call it.
  TransferWatcher(BindCallback& callback, const DownloadRequest& request)
      : callback_(callback),
        bounds_(request.maxSize, request.stallSeconds, request.stallBytes, request.timeLimitSeconds, GetTickCount64()),
        done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        thread_([this] { Watch(); }) {
    callback_.AddRef();
  }
  // The event is set and the thread joined before the reference is released, so Watch never
  // touches a released callback.
  ~TransferWatcher() {
    SetEvent(done_.get());
    thread_.Join();
    callback_.Release();
  }
  TransferWatcher(const TransferWatcher&) = delete;
  TransferWatcher& operator=(const TransferWatcher&) = delete;

 private:
  void Watch() {
    // Wakes every 200 ms until the destructor sets the event. Until urlmon names a cache file, the
    // size counts as 0.
    while (WaitForSingleObject(done_.get(), kWatchIntervalMs) == WAIT_TIMEOUT) {
      const std::string file = callback_.CacheFile();
      const std::string why = bounds_.Check(file.empty() ? 0 : FileSize(file), GetTickCount64());
      // The first bound that is passed stops the download and ends the thread.
      if (!why.empty()) return callback_.Stop(why);
    }
  }

  static constexpr DWORD kWatchIntervalMs = 200;
  BindCallback& callback_;
  TransferBounds bounds_;
  winlib::unique_handle done_;
  winlib::WorkerThread thread_;  // last: it starts once the members above are set
};

// Compares only the path text, without regard to case. Two different spellings of one file count
// as different.
bool SameFile(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

}  // namespace

// plain is the URL with its credentials split off. Without WinINet, only the file is removed.
void DeleteCacheCopy(const std::string& url, const std::string& cacheFile) {
  std::string plain = url;
  SplitUrlCredentials(plain);
  if (const WinInetApi* api = WinInet()) api->DeleteUrlCacheEntryA(plain.c_str());
  // After a stop, urlmon's transfer thread may hold the file until it has closed its end.
  if (!cacheFile.empty()) DeleteFileWhenFree(cacheFile);
}

UrlDownloadOutcome UrlMonDownload(const DownloadRequest& request, const DownloadProgress& progress,
                                  const MessageState& messages) {
  UrlDownloadOutcome out;
  const UrlMonApi* api = UrlMon();
  if (!api) {
    out.available = false;
    return out;
  }
  // Keeps system error boxes from showing during the download. The old mode is restored on every
  // return.
  const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  winlib::ScopeExit restoreErrorMode([errorMode] { SetErrorMode(errorMode); });
  const winlib::ComApartment com;

  std::string url = request.url;
  UrlCredentials user = SplitUrlCredentials(url);
  // urlmon follows redirects by itself and, under Wine, tells of none: where the URL leads is
  // asked first, so that loops are bounded and the URL fetched is known.
  std::string error;
  // Fails only when the redirects could not be bounded, and error then says why. A URL that cannot
  // be asked comes back unchanged.
  const std::optional<std::string> resolved = ResolveRedirects(request, url, user, error);
  if (!resolved) {
    out.outcome.error = error;
    return out;
  }
  url = *resolved;
  const winlib::ComPtr<BindCallback> callback(new BindCallback(request, progress, messages, std::move(user)));
  char cacheName[MAX_PATH] = {};
  HRESULT hr = S_OK;
  {
    // The block ends the watcher, joining its thread, before any result is read.
    const TransferWatcher watcher(*callback.get(), request);
    hr = api->DownloadToCacheFileA(nullptr, url.c_str(), cacheName, MAX_PATH, 0, callback.get());
  }
  // The name the download call returned is preferred, then the one reported in OnProgress.
  out.cacheFile = cacheName[0] ? std::string(cacheName) : callback->CacheFile();
  if (const std::string stopped = callback->Stopped(); !stopped.empty()) {
    DeleteCacheCopy(url, out.cacheFile);
    // The last redirect target may have its own cache entry, so it is removed as well.
    if (!callback->finalUrl.empty()) DeleteCacheCopy(callback->finalUrl, {});
    out.outcome.error = stopped + " (" + url + ")";
    return out;
  }

  if (callback->cancelled) {
    DeleteCacheCopy(url, out.cacheFile);
    // A cancel also removes the target file.
    DeleteFileA(request.fileName.c_str());
    out.outcome = {DownloadResult::Cancelled, "The download of " + url + " was cancelled"};
    return out;
  }
  if (callback->status >= 400 || FAILED(hr)) {
    DeleteCacheCopy(url, out.cacheFile);
    // An HTTP status takes precedence over the HRESULT, since OnResponse's abort surfaces as a
    // failed hr.
    out.outcome.error = callback->status >= 400 ? HttpStatusError(callback->status, callback->reason)
                                                : "The download of " + url + " failed: " + HResultText(hr);
    return out;
  }
  if (out.cacheFile.empty()) {
    out.outcome.error = "The download of " + url + " named no cache file";
    return out;
  }
  // urlmon reports a connection that closed early as success: the announced length decides.
  const uint64_t size = FileSize(out.cacheFile);
  // For example, a Content-Length of 1000 with a 600-byte cache file fails as "closed after 600 of
  // 1000 bytes".
  if (callback->contentLength && size < *callback->contentLength) {
    DeleteCacheCopy(url, out.cacheFile);
    out.outcome.error = "The connection closed after " + winlib::GroupedDecimalText(size) + " of " +
                        winlib::GroupedDecimalText(*callback->contentLength) + " bytes of " + url;
    return out;
  }
  if (!SameFile(out.cacheFile, request.fileName)) {
    // CopyFileA with FALSE overwrites an existing target.
    if (!CreateFolderOf(request.fileName) || !CopyFileA(out.cacheFile.c_str(), request.fileName.c_str(), FALSE)) {
      out.outcome.error =
          "Cannot copy the download to " + request.fileName + ": " + winlib::SystemErrorText(GetLastError());
      return out;
    }
  }
  // The URL reported back is the last redirect target when there was one.
  out.outcome = {DownloadResult::Fetched, {}, callback->finalUrl.empty() ? url : callback->finalUrl};
  return out;
}

}  // namespace pkw
