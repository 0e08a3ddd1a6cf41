#include "forwarding.h"

#include <windows.h>

#include "dialog_ids.h"
#include "job.h"

namespace tvdraft {

bool ForwardJob(const std::string& job, unsigned waitMs) {
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  HWND server = nullptr;
  while (!(server = FindWindowA(TV_SERVER_CLASS, TV_SERVER_TITLE)) && GetTickCount64() < deadline) Sleep(50);
  if (!server) return false;
  std::string data = job;
  data.push_back('\0');
  COPYDATASTRUCT cds = {};
  cds.dwData = kJobMessageId;
  cds.cbData = static_cast<DWORD>(data.size());
  cds.lpData = data.data();
  SendMessageA(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  return true;
}

}  // namespace tvdraft
