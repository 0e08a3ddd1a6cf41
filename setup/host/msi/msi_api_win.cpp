#include "msi/msi_api_win.h"

#include <string>

#include "portable/runtime_error.h"
#include "win32/system_library.h"

namespace pkw {

namespace {

template <typename F>
void Bind(HMODULE dll, F& fn, const char* name) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  if (!fn) throw winlib::RuntimeError(std::string("Windows Installer function ") + name + " is not available");
}

MsiApi Bound(HMODULE dll) {
  MsiApi a{};
  Bind(dll, a.SetInternalUI, "MsiSetInternalUI");
  Bind(dll, a.SetExternalUIA, "MsiSetExternalUIA");
  Bind(dll, a.EnableLogA, "MsiEnableLogA");
  Bind(dll, a.QueryProductStateA, "MsiQueryProductStateA");
  Bind(dll, a.GetProductInfoA, "MsiGetProductInfoA");
  Bind(dll, a.InstallProductA, "MsiInstallProductA");
  Bind(dll, a.ConfigureProductA, "MsiConfigureProductA");
  Bind(dll, a.GetComponentPathA, "MsiGetComponentPathA");
  Bind(dll, a.ApplyPatchA, "MsiApplyPatchA");
  Bind(dll, a.OpenPackageA, "MsiOpenPackageA");
  Bind(dll, a.SetPropertyA, "MsiSetPropertyA");
  Bind(dll, a.DoActionA, "MsiDoActionA");
  Bind(dll, a.GetMode, "MsiGetMode");
  Bind(dll, a.SourceListAddSourceA, "MsiSourceListAddSourceA");
  Bind(dll, a.CloseHandle, "MsiCloseHandle");
  Bind(dll, a.OpenDatabaseA, "MsiOpenDatabaseA");
  Bind(dll, a.DatabaseOpenViewA, "MsiDatabaseOpenViewA");
  Bind(dll, a.DatabaseCommit, "MsiDatabaseCommit");
  Bind(dll, a.ViewExecute, "MsiViewExecute");
  Bind(dll, a.ViewFetch, "MsiViewFetch");
  Bind(dll, a.ViewModify, "MsiViewModify");
  Bind(dll, a.ViewClose, "MsiViewClose");
  Bind(dll, a.CreateRecord, "MsiCreateRecord");
  Bind(dll, a.RecordSetStringA, "MsiRecordSetStringA");
  Bind(dll, a.RecordGetStringA, "MsiRecordGetStringA");
  Bind(dll, a.RecordSetInteger, "MsiRecordSetInteger");
  Bind(dll, a.RecordGetInteger, "MsiRecordGetInteger");
  Bind(dll, a.GetSummaryInformationA, "MsiGetSummaryInformationA");
  Bind(dll, a.SummaryInfoGetPropertyA, "MsiSummaryInfoGetPropertyA");
  Bind(dll, a.SummaryInfoSetPropertyA, "MsiSummaryInfoSetPropertyA");
  Bind(dll, a.SummaryInfoPersist, "MsiSummaryInfoPersist");
  return a;
}

MsiApi Load() {
  winlib::unique_hmodule dll(winlib::LoadSystemLibrary("msi.dll"));
  if (!dll) throw winlib::RuntimeError("Windows Installer (msi.dll) is not available");
  MsiApi api = Bound(dll.get());  // a failed binding frees it: the next call loads it again
  dll.release();                  // bound for the rest of the process
  return api;
}

}  // namespace

const MsiApi& Msi() {
  // Loaded once, however many threads come first. A failed load throws, and an initialiser that
  // throws leaves the static unset: the next call tries again rather than remembering the failure.
  static const MsiApi api = Load();
  return api;
}

void CloseMsiHandle(MSIHANDLE h) noexcept { Msi().CloseHandle(h); }

}  // namespace pkw
