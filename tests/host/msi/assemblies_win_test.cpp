// Library registration on Win32, under Wine: a type library written at run time is registered
// (its TypeLib key appears) and unregistered (the key goes), a COM server program counts as
// registered once it started, a library without the entry point and a missing file are
// refused, and the current folder is the one before after each.
#include "msi/assemblies_win.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "core/path_text.h"
#include "system/shell_utils_win.h"
#include "win32/com.h"
#include "win32/handle.h"

using namespace pkw;

namespace {

// {6C1E0F3A-5B2D-4E47-9A3C-2F1D0B7E8A11}
constexpr GUID kLibraryGuid = {0x6C1E0F3A, 0x5B2D, 0x4E47, {0x9A, 0x3C, 0x2F, 0x1D, 0x0B, 0x7E, 0x8A, 0x11}};
constexpr char kLibraryKey[] = "TypeLib\\{6C1E0F3A-5B2D-4E47-9A3C-2F1D0B7E8A11}\\1.0";

std::string OwnFolder() { return std::string(ExtractFolderPart(ParamStrSafe(0))); }

// A type library of the test's own, written by the system's type library writer.
bool WriteTypeLibrary(const std::string& path) {
  const winlib::ComApartment apartment;
  winlib::ComPtr<ICreateTypeLib2> writer;
  const std::wstring wide = winlib::AnsiToWide(path);
  if (FAILED(CreateTypeLib2(SYS_WIN64, wide.c_str(), writer.put()))) return false;
  writer->SetGuid(kLibraryGuid);
  writer->SetVersion(1, 0);
  writer->SetLcid(0);
  writer->SetName(const_cast<LPOLESTR>(L"PkwTestLibrary"));
  return SUCCEEDED(writer->SaveAllChanges());
}

bool LibraryKeyExists() {
  winlib::unique_hkey key;
  return RegOpenKeyExA(HKEY_CLASSES_ROOT, kLibraryKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

std::string CurrentFolder() {
  char folder[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

TEST(AssembliesWin, ATypeLibraryIsRegisteredAndUnregistered) {
  const std::string dir = OwnFolder() + "register_library_test\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string library = dir + "pkwtest.TLB";
  ASSERT_TRUE(WriteTypeLibrary(library));
  WinAssemblies system;
  const std::string before = CurrentFolder();
  ASSERT_TRUE(system.RegisterLibrary(library, true));
  EXPECT_TRUE(LibraryKeyExists());
  EXPECT_EQ(CurrentFolder(), before);
  ASSERT_TRUE(system.RegisterLibrary(library, false));
  EXPECT_FALSE(LibraryKeyExists());
  EXPECT_EQ(CurrentFolder(), before);
}

TEST(AssembliesWin, ServersAndRefusals) {
  WinAssemblies system;
  const std::string before = CurrentFolder();
  struct Case {
    const char* what;
    std::string file;
    bool expected;
  };
  const Case cases[] = {
      {"a program: true once it started", OwnFolder() + "host_exit_child.exe", true},
      {"a missing type library", OwnFolder() + "missing.tlb", false},
      {"a library without DllRegisterServer", "C:\\windows\\system32\\kernel32.dll", false},
      {"a missing library", OwnFolder() + "missing.dll", false},
      {"a program path with a quote", OwnFolder() + "x\".exe", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(system.RegisterLibrary(c.file, true), c.expected) << c.what;
    EXPECT_EQ(CurrentFolder(), before) << c.what;
  }
}

TEST(AssembliesWin, APackageWithoutAssemblyTablesCannotBeRead) {
  WinAssemblies system;
  EXPECT_FALSE(system.PackageAssemblies(OwnFolder() + "missing.msi").has_value());
}

}  // namespace
