#include "server_window.h"

#include "dialog_ids.h"

namespace tvdraft {

TTvPrintDraftServer::TTvPrintDraftServer(CopyDataHandler handler) : handler_(std::move(handler)) {
  RegisterClassOnce(TV_SERVER_CLASS, nullptr);
  // A top-level window that is never shown: senders find it by class name and title.
  Create(TV_SERVER_CLASS, TV_SERVER_TITLE, WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 0, 0);
}

LRESULT TTvPrintDraftServer::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) return handler_ ? handler_(wp, lp) : 0;
  return Window::HandleMessage(msg, wp, lp);
}

}  // namespace tvdraft
