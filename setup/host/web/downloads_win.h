#pragma once
// The Downloads seam on Windows: urlmon's download functions while they can be bound, the
// WinINet client once they are found missing (for the rest of the run) or when the owner
// asks for it only.
#include <string>

#include "core/message_state.h"
#include "portable/threads.h"
#include "seams/downloads.h"

namespace pkw {

class WebDownloads : public IDownloads {
 public:
  enum class Clients { SystemFirst, FallbackOnly };
  // Progress texts come from messages, which must outlive the downloads.
  explicit WebDownloads(const MessageState& messages, Clients clients = Clients::SystemFirst)
      : messages_(messages), systemDownloadAvailable_(clients == Clients::SystemFirst) {}

  DownloadOutcome DownloadFile(const DownloadRequest& request, const DownloadProgress& progress) override;

  bool SystemDownloadAvailable() const;
  // The URL-cache file of the last system download.
  std::string CacheFileName() const;

 private:
  const MessageState& messages_;
  mutable winlib::Lock lock_;
  bool systemDownloadAvailable_;
  std::string cacheFileName_;
};

}  // namespace pkw
