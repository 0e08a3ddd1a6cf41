#pragma once
// msi.dll bound on first use: the setup program starts without loading Windows Installer,
// and a system without it fails only the calls that need it. Each member is the function of
// the same name; a call through an unbound member raises Win32Error-like text
// "Windows Installer function <name> is not available".
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

namespace pkw {

struct MsiApi {
  decltype(&::MsiSetInternalUI) SetInternalUI;
  decltype(&::MsiSetExternalUIA) SetExternalUIA;
  decltype(&::MsiEnableLogA) EnableLogA;
  decltype(&::MsiQueryProductStateA) QueryProductStateA;
  decltype(&::MsiGetProductInfoA) GetProductInfoA;
  decltype(&::MsiInstallProductA) InstallProductA;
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

// Closes an MSIHANDLE when it goes out of scope.
class MsiHandle {
 public:
  MsiHandle() = default;
  explicit MsiHandle(MSIHANDLE h) : h_(h) {}
  ~MsiHandle() { Reset(); }
  MsiHandle(const MsiHandle&) = delete;
  MsiHandle& operator=(const MsiHandle&) = delete;
  MsiHandle(MsiHandle&& o) noexcept : h_(o.Release()) {}
  MsiHandle& operator=(MsiHandle&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = o.Release();
    }
    return *this;
  }
  MSIHANDLE Get() const { return h_; }
  MSIHANDLE* Put() {
    Reset();
    return &h_;
  }
  MSIHANDLE Release() {
    MSIHANDLE h = h_;
    h_ = 0;
    return h;
  }
  void Reset();
  explicit operator bool() const { return h_ != 0; }

 private:
  MSIHANDLE h_ = 0;
};

}  // namespace pkw
