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
// outcome after the thread has finished; both hold the object, so neither outlives it.
struct InstallerRun {
  IHost* host = nullptr;
  EngineState* state = nullptr;
  IInstallSystem* system = nullptr;
  InstallerRunRequest request;  // install is set for an advertise run too
  std::uintptr_t boxOwner = 0;
  bool silent = false;
  DWORD mainThreadId = 0;
  std::string tempDir;             // the host's temporary folder, asked for on the main thread
  winlib::unique_handle finished;  // manual reset, set once the thread is done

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

// The cancel the main thread published for the run.
bool CancelledFlag(const EngineState& state);

// The run, on the worker thread; raises what fails before the installer is called.
void ExecuteRun(InstallerRun& run);

}  // namespace pkw
