#pragma once
// msi.dll bound on first use: the setup program starts without loading Windows Installer,
// and a system without it fails only the calls that need it. Each member is the function of
// the same name; a call through an unbound member raises Win32Error-like text
// "Windows Installer function <name> is not available".
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include "win32/handle.h"

namespace pkw {

struct MsiApi {
  decltype(&::MsiSetInternalUI) SetInternalUI;
  decltype(&::MsiSetExternalUIA) SetExternalUIA;
  decltype(&::MsiEnableLogA) EnableLogA;
  decltype(&::MsiQueryProductStateA) QueryProductStateA;
  decltype(&::MsiGetProductInfoA) GetProductInfoA;
  decltype(&::MsiInstallProductA) InstallProductA;
  decltype(&::MsiConfigureProductA) ConfigureProductA;
  decltype(&::MsiGetComponentPathA) GetComponentPathA;
  decltype(&::MsiApplyPatchA) ApplyPatchA;
  decltype(&::MsiOpenPackageA) OpenPackageA;
  decltype(&::MsiSetPropertyA) SetPropertyA;
  decltype(&::MsiDoActionA) DoActionA;
  decltype(&::MsiGetMode) GetMode;
  decltype(&::MsiSourceListAddSourceA) SourceListAddSourceA;
  decltype(&::MsiCloseHandle) CloseHandle;
  decltype(&::MsiOpenDatabaseA) OpenDatabaseA;
  decltype(&::MsiDatabaseOpenViewA) DatabaseOpenViewA;
  decltype(&::MsiDatabaseCommit) DatabaseCommit;
  decltype(&::MsiViewExecute) ViewExecute;
  decltype(&::MsiViewFetch) ViewFetch;
  decltype(&::MsiViewModify) ViewModify;
  decltype(&::MsiViewClose) ViewClose;
  decltype(&::MsiCreateRecord) CreateRecord;
  decltype(&::MsiRecordSetStringA) RecordSetStringA;
  decltype(&::MsiRecordGetStringA) RecordGetStringA;
  decltype(&::MsiRecordSetInteger) RecordSetInteger;
  decltype(&::MsiRecordGetInteger) RecordGetInteger;
  decltype(&::MsiGetSummaryInformationA) GetSummaryInformationA;
  decltype(&::MsiSummaryInfoGetPropertyA) SummaryInfoGetPropertyA;
  decltype(&::MsiSummaryInfoSetPropertyA) SummaryInfoSetPropertyA;
  decltype(&::MsiSummaryInfoPersist) SummaryInfoPersist;
};

// The bound functions; loads msi.dll on the first call (thread-safe). Raises an error when
// msi.dll or one of the functions is missing.
const MsiApi& Msi();

// An MSIHANDLE closed through the bound msi.dll when it goes out of scope.
void CloseMsiHandle(MSIHANDLE h) noexcept;
using MsiHandle = winlib::UniqueHandle<MSIHANDLE, CloseMsiHandle>;

}  // namespace pkw
