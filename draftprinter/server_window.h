#pragma once
// The hidden window a second instance or the Test button sends its job to.
#include <functional>

#include "win32/window.h"

namespace tvdraft {

class TTvPrintDraftServer : public winlib::Window {
 public:
  // Every WM_COPYDATA is passed to `handler`; its answer is the message's result.
  using CopyDataHandler = std::function<LRESULT(WPARAM, LPARAM)>;
  explicit TTvPrintDraftServer(CopyDataHandler handler);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  CopyDataHandler handler_;
};

}  // namespace tvdraft
