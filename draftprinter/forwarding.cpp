#include "forwarding.h"

#include <windows.h>

#include "dialog_ids.h"
#include "job.h"

namespace tvdraft {

Forwarded ForwardJob(const std::string& job, HANDLE mutex, unsigned windowWaitMs, unsigned answerWaitMs) {
  const ULONGLONG deadline = GetTickCount64() + windowWaitMs;
  HWND server = nullptr;
  while (!(server = FindWindowA(TV_SERVER_CLASS, TV_SERVER_TITLE))) {
    // The running instance holds the mutex until it has ended; once it is free (or abandoned
    // by an instance that died) no instance runs, and this one takes the job itself.
    const DWORD w = WaitForSingleObject(mutex, 0);
    if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) return Forwarded::InstanceEnded;
    if (GetTickCount64() >= deadline) return Forwarded::NotHandedOver;
    Sleep(50);
  }
  std::string data = job;
  data.push_back('\0');
  COPYDATASTRUCT cds = {};
  cds.dwData = kJobMessageId;
  cds.cbData = static_cast<DWORD>(data.size());
  cds.lpData = data.data();
  // Bounded: a running instance that hangs must not hang the point-of-sale application too.
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, answerWaitMs, &answer))
    return Forwarded::NotHandedOver;
  return answer == 1 ? Forwarded::HandedOver : Forwarded::NotHandedOver;
}

}  // namespace tvdraft
