#pragma once
// Dialogs that only count progress reports, for the media threads' tests and benchmarks: how
// many reports arrived, and how many of them carried a position past 0 (the body is flowing).
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "seams/dialogs.h"

namespace pkwtest {

class ProgressCounter : public pkw::IDialogs {
 public:
  std::atomic<int> reports{0};
  std::atomic<int> advanced{0};
  void DetachDialog(std::string_view) override {}
  void FillDialogFromVariables(std::string_view) override {}
  void FreezePainting(std::uintptr_t) override {}
  std::uintptr_t ShowDialogWindow(std::string_view, std::string_view, bool, std::string&) override { return 0; }
  void HideDialog(std::string_view) override {}
  void FreeDialogs() override {}
  bool CancelRequested() override { return false; }
  void SetWorkerBusy(bool) override {}
  std::uintptr_t ActiveWindowHandle() override { return 0; }
  void SetActiveWindowHandle(std::uintptr_t) override {}
  void SetProgressVariables(std::string_view, int64_t position, int64_t, int64_t) override {
    ++reports;
    if (position > 0) ++advanced;
  }
  void RefreshDialogProgress(std::string_view, int64_t, int64_t, int64_t) override {}
  bool BrowseForFolder(std::uintptr_t, std::string_view, std::string&) override { return false; }
};

}  // namespace pkwtest
