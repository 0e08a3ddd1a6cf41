#pragma once
// The settings dialog, the tray icon and the owner of the print thread.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "job_queue.h"
#include "outputs.h"
#include "print_thread.h"
#include "printer_list.h"
#include "win32/handle.h"
#include "win32/tray_icon.h"
#include "win32/window.h"

namespace tvdraft {

class TMainDlg final : public winlib::Window, public IPrintHost {
 public:
  // At log-off Windows ends the programs soon after they have answered: the job being printed
  // may go on this long, which fits an ordinary receipt on a 9600 baud printer (about 2 s)
  // several times over, then it is stopped where it is.
  static constexpr DWORD kLogOffJobBoundMs = 10000;

  // Creates the window and its controls: nothing that can block or take long, so the server
  // window can exist before the settings load.
  TMainDlg();
  ~TMainDlg() override;  // FormDestroy

  // Loads the settings, starts the print thread and queues the program's own command line,
  // then the jobs that arrived meanwhile. An error of the settings load is shown after the
  // print thread runs.
  void FormCreate(const std::string& ownJob);

  // A job message: queues the job, "-C" and "-T" too, behind the jobs before them. Answers
  // that the instance is ending once it would never print the job: it is ending, or a shutdown
  // job is queued.
  LRESULT HandleCopyData(WPARAM wp, LPARAM lp);

  // Handlers, named after the control and event.
  void PrintersChange();
  void ApplyBtnClick();
  void CancelBtnClick();
  void TestBtnClick();
  void Properties1Click();
  void Shutdown1Click();

  // IPrintHost
  void ShowMainDlg() override;
  void ShutdownMainDlg() override;
  void PrintDraft(const std::string& path, const JobStop& stop) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreateControls();
  void FormCloseQuery();
  void EndSession();
  void ShowTrayMenu();
  JobSettings TakeSnapshot() const;
  std::string SelectedPort() const;
  bool ApplyEnabled() const { return IsWindowEnabled(ApplyBtn) != FALSE; }

  HWND Printers = nullptr, Ports = nullptr, TestBtn = nullptr, IPAddress = nullptr, IPPort = nullptr;
  HWND ApplyBtn = nullptr, CancelBtn = nullptr;
  winlib::unique_hfont font_;
  HICON icon_ = nullptr;  // LoadIcon's: shared with the module, never destroyed
  winlib::unique_menu popup_;
  std::vector<PrinterEntry> entries_;  // the Printers items, in list order
  std::unique_ptr<winlib::TrayIcon> CoolTrayIcon1;
  bool FAllowClose = false;
  std::unique_ptr<TPrintThread> FPrintThread;
  JobQueue early_;  // jobs taken before the print thread started
};

}  // namespace tvdraft
