#pragma once
// Sends one job to the running instance's server window from a short-lived thread, so the
// dialog that asked for it stays responsive.
#include <string>

#include "win32/thread.h"

namespace tvdraft {

class TTestViaMsg final : public winlib::Thread {
 public:
  // `fileName` already ends in a NUL character. The thread frees itself.
  static void Send(const std::string& fileName);

 protected:
  void Execute() override;

 private:
  explicit TTestViaMsg(std::string fileName) : FFileName(std::move(fileName)) {}
  std::string FFileName;
};

}  // namespace tvdraft
