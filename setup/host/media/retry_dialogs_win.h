#pragma once
// The retry dialogs asked after a failed web media fetch: TpkwProxy (retry through the
// fallback client, with optional proxy settings), TpkwProxyEx (resume or fetch a new copy after
// a failed system download) and TpkwExtract (download again or extract again after a failed
// extraction). The two with a choice close by themselves with OK after their time-out, so that
// an unattended setup goes on.
#include <windows.h>

#include "core/message_state.h"
#include "seams/media.h"

namespace pkw {

inline constexpr char kRetryDialogClass[] = "TpkwRetryDialog";
inline constexpr UINT kRetryTimeoutMs = 60000;

// Each answers false for give-up (No, Cancel, Esc, the close box). timeoutMs 0 keeps the default.
// The texts come from messages.
bool ShowProxyDialog(HWND owner, const MessageState& messages, ProxySettings& proxy);
bool ShowProxyExDialog(HWND owner, const MessageState& messages, bool& resume, UINT timeoutMs = kRetryTimeoutMs);
bool ShowExtractDialog(HWND owner, const MessageState& messages, bool& freshCopy, UINT timeoutMs = kRetryTimeoutMs);

}  // namespace pkw
