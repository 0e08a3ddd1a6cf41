#pragma once
// The media threads: TGrabMedia downloads a block's archive, TExtractMedia checks it against
// its SHA-256, unpacks it and puts its files in place, TCopyMedia copies the local "OFFLINE\"
// media, TDirectExtractMedia unpacks an archive for "Extract 7Zip Archive". Each reports
// progress through the progress variables, stops at its next report once asked to terminate,
// and at its end publishes its result, sets its done flag and wakes the waiting thread.
#include <memory>

#include "core/message_state.h"
#include "seams/dialogs.h"
#include "seams/downloads.h"
#include "seams/media.h"

namespace pkw {

struct MediaThreadState;

class WinMediaThread : public IMediaThread {
 public:
  explicit WinMediaThread(std::shared_ptr<MediaThreadState> state);
  std::uintptr_t Worker() const override;
  bool Done() const override;
  void Terminate() override;
  bool Result() const override;
  bool WrongPassword() const override;
  bool HashMismatch() const override;
  std::string ErrorText() const override;
  std::string FetchedUrl() const override;
  // The watchdog's end of a thread that did not stop in time: it fails, its done flag is set and
  // the waiting thread woken; the thread itself runs on to its own end and publishes nothing.
  void Abandon();

 private:
  std::shared_ptr<MediaThreadState> state_;
};

// The progress texts come from messages, read when the thread starts.
std::unique_ptr<WinMediaThread> StartGrabMedia(IDialogs& dialogs, const MessageState& messages, IDownloads& downloads,
                                               const GrabMediaRequest& request);
std::unique_ptr<WinMediaThread> StartExtractMedia(IDialogs& dialogs, const MessageState& messages,
                                                  const ExtractMediaRequest& request);
std::unique_ptr<WinMediaThread> StartCopyMedia(IDialogs& dialogs, const MessageState& messages,
                                               const CopyMediaRequest& request);
std::unique_ptr<WinMediaThread> StartDirectExtract(IDialogs& dialogs, const MessageState& messages,
                                                   const DirectExtractRequest& request);

}  // namespace pkw
