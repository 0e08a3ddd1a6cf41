#pragma once
// One Windows Installer run as its worker thread carries it out: the run's parameters and
// outcome, and the run itself (the properties file, the package edits, the log header, the
// message handler and the installer call). The thread and the main thread's wait are in
// msi_thread_win.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "seams/host.h"
#include "seams/install_system.h"
#include "win32/handle.h"

namespace pkw {

struct EngineState;

// The run's parameters. The main thread fills them before the thread starts and reads the
// outcome after the thread has finished; both hold the object, so neither outlives it. The
// request is the caller's: the main thread waits for the thread to finish before it returns,
// and the thread reads nothing of the request after it has published that it finished.
struct InstallerRun {
  explicit InstallerRun(const InstallerRunRequest& request)
      : request(request), install(request.install || request.advertise) {}

  IHost* host = nullptr;  // the boxes, the progress, the files and the clock
  IInstallSystem* system = nullptr;
  // Written, not read for the run's data (the request carries that): the recorded queue the
  // package edits write and empty, the progress variables the dialogs show, the message texts.
  EngineState* records = nullptr;
  const InstallerRunRequest& request;
  const bool install;  // an advertise run installs too
  std::uintptr_t boxOwner = 0;
  DWORD mainThreadId = 0;
  std::string tempDir;                  // the host's temporary folder, asked for on the main thread
  winlib::unique_handle finishedEvent;  // manual reset, set once the thread is done

  // The main thread sets cancelled when the user cancels; the thread sets finished last.
  std::atomic<bool> cancelled = false;
  std::atomic<bool> finished = false;

  // Computed by the thread.
  std::string msiDir;
  std::string dataDir;
  std::string patchSourceDir;
  std::string mediaFolder;

  bool rebootNeeded = false;
  bool runFailed = false;
  std::string runErrorText;
  // A removal that undoes a cancelled install: its messages do not cancel it in turn.
  std::atomic<bool> undoing = false;
  bool targetExisted = false;  // the install folder was there before the run
};

// The run, on the worker thread; raises what fails before the installer is called.
void ExecuteRun(InstallerRun& run);

}  // namespace pkw
