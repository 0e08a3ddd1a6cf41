// The installer call of a run's kind and the checks around a first install.
#include "msi/installer_call_win.h"

#include <string>

#include "core/variables.h"
#include "log/setup_log.h"
#include "msi/install_check_win.h"
#include "msi/msi_api_win.h"
#include "msi/msi_run_system_win.h"

namespace pkw {

namespace {

// Removal without the installer's command line (Windows before NT): properties on the opened
// package, then its INSTALL action.
unsigned LegacyRemove(InstallerRun& run, const InstallerCommandInput& input, BusyInstallerRetry& retry) {
  MsiHandle package;
  unsigned code = Msi().OpenPackageA(run.request.packagePath.c_str(), package.put());
  if (code != ERROR_SUCCESS) return code;
  auto set = [&](const char* name, const std::string& value) {
    Msi().SetPropertyA(package.get(), name, value.c_str());
  };
  auto quoted = [&](const std::string& folder) { return input.quoteDataDirs ? "\"" + folder + "\"" : folder; };
  set("ALLUSERS", input.allUsers == "TRUE" ? "1" : "");
  set("REMOVE", "ALL");
  set("SRCDIR", quoted(input.dataDir));
  set("SOURCELIST", InstallerSourceList(input));
  set("MEDIAPACKAGEPATH", quoted(input.mediaFolder));
  set("REBOOT", "R");
  do code = Msi().DoActionA(package.get(), "INSTALL");
  while (!retry.RetryBusyInstaller(code));
  if (code == ERROR_SUCCESS &&
      (Msi().GetMode(package.get(), MSIRUNMODE_REBOOTATEND) || Msi().GetMode(package.get(), MSIRUNMODE_REBOOTNOW)))
    run.rebootNeeded = true;
  return code;
}

// This system's installer may finish a run whose handler answered Cancel. A first install
// that the user cancelled is removed again, so the cancel leaves nothing installed; a product
// installed before the run is left as the run made it.
unsigned UndoCancelledInstall(InstallerRun& run, const InstallerCommandInput& input, unsigned code) {
  const InstallerRunRequest& rq = run.request;
  if (code == ERROR_INSTALL_USEREXIT || input.installedForUser || rq.applyPatch || !run.install) return code;
  if (run.system->QueryProductState(rq.productCode) != INSTALLSTATE_DEFAULT) return ERROR_INSTALL_USEREXIT;
  run.undoing = true;
  const std::string line = InstallerCommandLine(InstallerRunKind::Remove, input);
  const unsigned removed = Msi().InstallProductA(rq.packagePath.c_str(), line.c_str());
  run.undoing = false;
  WriteSetupLog("    Cancelled install removed again: " + std::to_string(removed));
  // The installer may leave the install folder it made, empty; one that was there before stays.
  if (!run.targetExisted && !rq.targetDir.empty()) run.host->Files().RemoveEmptyFolder(rq.targetDir);
  return ERROR_INSTALL_USEREXIT;
}

// The run fails as the installer's own fatal error (1603) would, with the reason in the log.
void FailAsInstallerError(InstallerRun& run, const std::string& reason) {
  WriteSetupLog("    " + reason);
  run.runFailed = true;
  run.runErrorText = SystemErrorText(ERROR_INSTALL_FAILURE) + ": " + reason;
}

}  // namespace

unsigned CallInstaller(InstallerRun& run, const InstallerCommandInput& input) {
  const InstallerRunRequest& rq = run.request;
  BusyInstallerRetry::Hooks hooks;
  hooks.sleep = [](int ms) { Sleep(static_cast<DWORD>(ms)); };
  hooks.cancelled = [&run] { return run.cancelled.load(); };
  hooks.progress = [&run](std::string_view text) { run.host->Dialogs().SetProgressVariables(text, 100, 100, 0); };
  BusyInstallerRetry retry(run.request.silent, std::move(hooks));
  unsigned code = ERROR_SUCCESS;
  bool onlyZeroSucceeds = false;
  if (rq.applyPatch) {
    const std::string line = InstallerCommandLine(InstallerRunKind::Patch, input);
    const std::string user = CurrentUserName();
    Msi().SourceListAddSourceA(rq.productCode.c_str(), nullptr, 0, run.patchSourceDir.c_str());
    Msi().SourceListAddSourceA(rq.productCode.c_str(), user.c_str(), 0, run.patchSourceDir.c_str());
    code = Msi().ApplyPatchA(rq.packagePath.c_str(), nullptr, INSTALLTYPE_DEFAULT, line.c_str());
  } else if (run.install || IsNT()) {
    const std::string line =
        InstallerCommandLine(run.install ? InstallerRunKind::Install : InstallerRunKind::Remove, input);
    do code = Msi().InstallProductA(rq.packagePath.c_str(), line.c_str());
    while (!retry.RetryBusyInstaller(code));
    if (run.cancelled) code = UndoCancelledInstall(run, input, code);
  } else {
    code = LegacyRemove(run, input, retry);
    onlyZeroSucceeds = true;
  }
  switch (ClassifyInstallerCode(code, onlyZeroSucceeds)) {
    case InstallerCodeOutcome::Complete:
      break;
    case InstallerCodeOutcome::RebootNeeded:
      run.rebootNeeded = true;
      break;
    case InstallerCodeOutcome::Failed:
      run.runFailed = true;
      run.runErrorText = SystemErrorText(code);
      break;
  }
  return code;
}

void LogInstallerResult(unsigned code) {
  const std::string text = SystemErrorText(code);
  WriteSetupLog("    Installer result: " + std::to_string(code) + (text.empty() ? "" : " (" + text + ")"));
}

bool RefusedForSpace(InstallerRun& run) {
  const std::string shortfall = TargetSpaceShortfall(run.request.packagePath, run.request.targetDir);
  if (!shortfall.empty()) FailAsInstallerError(run, shortfall);
  return !shortfall.empty();
}

void CheckInstalledFiles(InstallerRun& run) {
  const std::string broken = BrokenInstall(run.request.packagePath, run.request.productCode);
  if (broken.empty()) return;
  FailAsInstallerError(run, broken);
  const unsigned removed =
      Msi().ConfigureProductA(run.request.productCode.c_str(), INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);
  if (removed != ERROR_SUCCESS)
    WriteSetupLog("    The broken install could not be removed: " + SystemErrorText(removed));
  run.rebootNeeded = false;
}

}  // namespace pkw
