#include "forwarding.h"

#include <windows.h>

#include "dialog_ids.h"
#include "job.h"

namespace tvdraft {

bool ForwardJob(const std::string& job, unsigned windowWaitMs, unsigned answerWaitMs) {
  const ULONGLONG deadline = GetTickCount64() + windowWaitMs;
  HWND server = nullptr;
  while (!(server = FindWindowA(TV_SERVER_CLASS, TV_SERVER_TITLE)) && GetTickCount64() < deadline) Sleep(50);
  if (!server) return false;
  std::string data = job;
  data.push_back('\0');
  COPYDATASTRUCT cds = {};
  cds.dwData = kJobMessageId;
  cds.cbData = static_cast<DWORD>(data.size());
  cds.lpData = data.data();
  // Bounded: a running instance that hangs must not hang the point-of-sale application too.
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, answerWaitMs,
                           &answer))
    return false;
  return answer == 1;
}

}  // namespace tvdraft
