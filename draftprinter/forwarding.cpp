#include "forwarding.h"

#include <windows.h>

#include "dialog_ids.h"
#include "job.h"

namespace tvdraft {

namespace {

// The running instance holds the mutex until it has ended; once it is free (or abandoned by an
// instance that died) no instance runs, and this one takes the job itself.
bool MutexGivenUp(HANDLE mutex, DWORD waitMs) {
  const DWORD w = WaitForSingleObject(mutex, waitMs);
  return w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
}

}  // namespace

Forwarded ForwardJob(const std::string& job, HANDLE mutex, unsigned windowWaitMs, unsigned answerWaitMs) {
  const ULONGLONG deadline = GetTickCount64() + windowWaitMs;
  HWND server = nullptr;
  while (!(server = FindWindowA(TV_SERVER_CLASS, TV_SERVER_TITLE))) {
    if (MutexGivenUp(mutex, 0)) return Forwarded::InstanceEnded;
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
  if (answer == static_cast<DWORD_PTR>(kJobTaken)) return Forwarded::HandedOver;
  // An instance that is ending gives up the mutex once its last job has had its grace.
  if (answer == static_cast<DWORD_PTR>(kJobInstanceEnding) && MutexGivenUp(mutex, windowWaitMs))
    return Forwarded::InstanceEnded;
  return Forwarded::NotHandedOver;
}

}  // namespace tvdraft
