#pragma once
// The fallback client on WinINet, for systems without urlmon's download functions (and for
// tests that force it): the user's proxy settings or the given proxy, a HEAD request for the
// size, and a Range request that continues a partial file. A server that answers a Range
// request with the whole file (200) gets the file written again from its start, never
// appended. TLS certificates are always verified.
#include "seams/downloads.h"

namespace pkw {

DownloadOutcome HttpClientDownload(const DownloadRequest& request, const DownloadProgress& progress);

}  // namespace pkw
