#pragma once
// The fallback client on WinINet, for systems without urlmon's download functions (and for
// tests that force it): the user's proxy settings or the given proxy, a HEAD request for the
// size, and a Range request that continues a partial file. A server that answers a Range
// request with the whole file (200) gets the file written again from its start, never
// appended. TLS certificates are always verified.
#include <optional>
#include <string>

#include "seams/downloads.h"
#include "web/download_text.h"

namespace pkw {

// Progress texts come from messages.
DownloadOutcome HttpClientDownload(const DownloadRequest& request, const DownloadProgress& progress,
                                   const MessageState& messages);

// Where url (without credentials; user goes to its own server only) leads after its redirects,
// asked with HEAD requests that follow none by themselves: for a client that follows redirects
// without telling which or how many. None after more than kMaxRedirects (error says so); url
// itself when it cannot be asked (the download then fails with the reason).
std::optional<std::string> ResolveRedirects(const DownloadRequest& request, const std::string& url,
                                            const UrlCredentials& user, std::string& error);

}  // namespace pkw
