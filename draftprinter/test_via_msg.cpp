/*
 * Send starts a thread for each job that frees itself. Execute finds the server window by its
 * title and sends the file name's bytes, its final NUL included, in one WM_COPYDATA tagged
 * kJobMessageId.
 */
#include "test_via_msg.h"

#include <windows.h>

#include "dialog_ids.h"
#include "job.h"

namespace tvdraft {

void TTestViaMsg::Send(const std::string& fileName) { (new TTestViaMsg(fileName))->Start(/*freeOnTerminate=*/true); }

void TTestViaMsg::Execute() {
  HWND server = FindWindowA(nullptr, TV_SERVER_TITLE);
  if (!server) return;
  COPYDATASTRUCT cds = {};
  cds.dwData = kJobMessageId;
  cds.cbData = static_cast<DWORD>(FFileName.size());
  cds.lpData = FFileName.data();
  SendMessageA(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

}  // namespace tvdraft
