/*
 * Reads the assembly names and versions of a Windows Installer package and registers or
 * unregisters a single COM library file. PackageAssemblies opens the package read-only and lists
 * each component of its MsiAssembly table. For each component it runs two parametrised
 * MsiAssemblyName queries, appending Name values to one list and Version values to the other.
 * RegisterLibrary initialises OLE and switches to the file's folder. It then picks a type-library,
 * executable or DLL route by extension, and restores the folder and OLE state on every exit.
 */
#include "msi/assemblies_win.h"

#include <windows.h>
#include <msiquery.h>
#include <oleauto.h>
#include <ole2.h>

#include <exception>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "msi/msi_api_win.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"
#include "win32/com.h"
#include "win32/handle.h"

namespace pkw {

namespace {

// Field 1 of a record, read whole.
std::string RecordText(MSIHANDLE record) {
  // Starts with 256 bytes. On ERROR_MORE_DATA, size holds the length without the terminator, so
  // the buffer grows to size + 1 and the second attempt fits; a 300-character value grows it to
  // 301. Any other error gives empty text.
  std::vector<char> text(256);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD size = static_cast<DWORD>(text.size());
    const UINT rc = Msi().RecordGetStringA(record, 1, text.data(), &size);
    if (rc == ERROR_SUCCESS) return std::string(text.data(), size);
    if (rc != ERROR_MORE_DATA) break;
    text.resize(size + 1);
  }
  return std::string();
}

// Field 1 of every row; false when the query cannot be opened or run, or a fetch fails for
// another reason than the end of the rows.
bool CollectFirstField(MSIHANDLE db, const char* sql, MSIHANDLE params, std::vector<std::string>& into) {
  MsiHandle view;
  if (Msi().DatabaseOpenViewA(db, sql, view.put()) != ERROR_SUCCESS) return false;
  if (Msi().ViewExecute(view.get(), params) != ERROR_SUCCESS) return false;
  for (;;) {
    MsiHandle record;
    const UINT rc = Msi().ViewFetch(view.get(), record.put());
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return false;
    // Each row adds one entry, an empty string when its field cannot be read, so the count follows
    // the rows.
    into.push_back(RecordText(record.get()));
  }
  Msi().ViewClose(view.get());
  return true;
}

bool RegisterTypeLibrary(const std::string& file, bool registering) {
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::wstring path = winlib::AnsiToWide(file);
  winlib::ComPtr<ITypeLib> library;
  // REGKIND_NONE loads without registering, so only the step below decides what is written.
  if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.put()))) return false;
  TLIBATTR* attributes = nullptr;
  if (FAILED(library->GetLibAttr(&attributes))) return false;
  // Releases the attributes on every later return.
  const auto release = winlib::ScopeExit([&] { library->ReleaseTLibAttr(attributes); });
  if (!registering)
    return SUCCEEDED(UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                       attributes->lcid, attributes->syskind));
  BSTR helpFile = nullptr;
  std::wstring helpFolder;
  const HRESULT documented = library->GetDocumentation(-1, nullptr, nullptr, nullptr, &helpFile);
  const winlib::unique_bstr ownedHelpFile(helpFile);
  // The help folder is the folder part of the library's help file; without one, RegisterTypeLib
  // gets null.
  if (SUCCEEDED(documented) && helpFile)
    helpFolder = winlib::AnsiToWide(ExtractFolderPart(winlib::WideToAnsi(helpFile)));
  return SUCCEEDED(RegisterTypeLib(library.get(), path.data(), helpFolder.empty() ? nullptr : helpFolder.data()));
}

// True once the program started with its path quoted; its registration is not waited for.
bool RegisterExeServer(const std::string& file, bool registering) {
  // A quote in the path would break the quoted command line, so such a file is refused.
  if (file.find('"') != std::string::npos) return false;
  // For example, C:\App\srv.exe gives "C:\App\srv.exe" /regserver.
  std::string commandLine = "\"" + file + "\" " + (registering ? "/regserver" : "/unregserver");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  // The handles are closed on return without waiting, so the process runs on and its exit code is
  // never seen.
  const winlib::unique_handle thread(process.hThread), started(process.hProcess);
  return true;
}

bool RegisterDllServer(const std::string& file, bool registering) {
  const winlib::unique_hmodule library(LoadLibraryA(file.c_str()));
  if (!library) return false;
  using Entry = HRESULT(STDAPICALLTYPE*)();
  const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(
      GetProcAddress(library.get(), registering ? "DllRegisterServer" : "DllUnregisterServer")));
  // Only S_OK counts; S_FALSE or a missing export is failure.
  return entry && entry() == S_OK;
}

}  // namespace

std::optional<IAssemblies::NamesAndVersions> WinAssemblies::PackageAssemblies(std::string_view package) {
  try {
    MsiHandle db;
    if (Msi().OpenDatabaseA(std::string(package).c_str(), MSIDBOPEN_READONLY, db.put()) != ERROR_SUCCESS)
      return std::nullopt;
    std::vector<std::string> components;
    // Field 1 of MsiAssembly is the component key, which is used to look up each assembly's name
    // and version.
    if (!CollectFirstField(db.get(), "SELECT * FROM `MsiAssembly`", 0, components)) return std::nullopt;
    NamesAndVersions found;
    for (const std::string& component : components) {
      // One record serves both queries; its single field binds the ? parameter.
      MsiHandle params(Msi().CreateRecord(1));
      Msi().RecordSetStringA(params.get(), 1, component.c_str());
      // A component without a Name or Version row adds nothing to that list, so the two lists can
      // differ in length and need not pair by index.
      if (!CollectFirstField(db.get(), "SELECT `Value` FROM `MsiAssemblyName` WHERE `Component_`=? AND `Name`='Name'",
                             params.get(), found.names) ||
          !CollectFirstField(db.get(),
                             "SELECT `Value` FROM `MsiAssemblyName` WHERE `Component_`=? AND `Name`='Version'",
                             params.get(), found.versions))
        return std::nullopt;
    }
    return found;
  } catch (const std::exception&) {
    // Without msi.dll there is no package to read.
    return std::nullopt;
  }
}

bool WinAssemblies::RegisterLibrary(std::string_view file, bool registering) {
  const std::string path(file);
  // On failure nothing else is tried; on success the scope guard below uninitialises OLE.
  if (FAILED(OleInitialize(nullptr))) return false;
  char before[MAX_PATH + 1] = {};
  // kept is 0 on failure and at least sizeof before when the path did not fit; only a path that
  // fitted is restored.
  const DWORD kept = GetCurrentDirectoryA(sizeof before, before);
  const auto restore = winlib::ScopeExit([&] {
    if (kept > 0 && kept < sizeof before) SetCurrentDirectoryA(before);
    OleUninitialize();
  });
  // Makes the library's own folder current, so relative lookups made while loading and registering
  // resolve beside the file.
  SetCurrentDirectoryA(IncludeBackslash(ExtractFolderPart(path)).c_str());
  const std::string extension = winlib::AnsiUpperCase(ExtractFileExtNoDot(path));
  // Upper-casing makes the compare case-insensitive; any other extension, including none, takes
  // the DLL route.
  if (extension == "TLB") return RegisterTypeLibrary(path, registering);
  if (extension == "EXE") return RegisterExeServer(path, registering);
  return RegisterDllServer(path, registering);
}

}  // namespace pkw
