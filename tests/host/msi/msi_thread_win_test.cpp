// The installer run against Windows Installer itself (under Wine): small per-user packages
// built by wixl, installed and removed for real, with the setup log, the properties file and
// the message boxes looked at from outside.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#undef MessageBox

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "messages/messages.h"
#include "msi/msi_api_win.h"
#include "msi/msi_message_handler.h"
#include "msi/msi_run_system_win.h"
#include "msi/msi_run_text.h"
#include "msi/msi_thread_win.h"
#include "install/installer_request.h"
#include "install/recorded_actions.h"
#include "script_fixture.h"
#include "core/script_model.h"
#include "log/setup_log.h"
#include "core/variables.h"

using namespace pkw;

namespace {

constexpr char kProductCode[] = "{6E3B1C2A-7F41-4B8E-9C11-3A5D2E7F0A01}";
constexpr char kValuesKey[] = "Software\\PkwRunTest";

std::string TempPath() {
  char path[MAX_PATH];
  return std::string(path, GetTempPathA(MAX_PATH, path));
}

// The installed state from Windows Installer itself: whether the run reinstalls depends on it.
class InstallerStateSystem : public test::FakeInstallSystem {
 public:
  int QueryProductState(std::string_view code) override { return Msi().QueryProductStateA(std::string(code).c_str()); }
};

// The fake host with a real message pump and worker wait. Boxes are recorded and answered
// at once; while the first one is up the properties file is read, since the package's actions
// would read it now.
class RunHost : public test::FakeHost {
 public:
  std::string propertiesSeen;
  bool sawPropertiesFile = false;
  // The properties file's access list as the package saw it: whether it is protected from
  // inheritance, and the SIDs it lets in, as text.
  bool propertiesAclInherited = true;
  std::vector<std::string> propertiesAclSids;
  std::string tempDir = TempPath();

  // Like the setup program's own pump: a WM_QUIT is put back for the program's loop.
  bool keepQuit = false;
  int pumps = 0;

  InstallerStateSystem installerState;

  std::string TempDir() override { return tempDir; }
  IInstallSystem& InstallSystem() override { return installerState; }

  void HandleMessage() override {
    ++pumps;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (keepQuit && msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      DispatchMessageA(&msg);
    }
  }
  void WaitForWorker(WorkerHandle worker) override { WaitForSingleObject(reinterpret_cast<HANDLE>(worker), INFINITE); }
  int MessageBox(std::uintptr_t owner, std::string_view text, std::string_view caption, unsigned style) override {
    if (boxes.empty()) {
      char temp[MAX_PATH];
      GetTempPathA(MAX_PATH, temp);
      HANDLE f = CreateFileA((std::string(temp) + kProductCode).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        sawPropertiesFile = true;
        char buffer[8192];
        DWORD got = 0;
        while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) propertiesSeen.append(buffer, got);
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (GetSecurityInfo(f, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd) ==
            ERROR_SUCCESS) {
          // Wine does not keep the protected bit of a file's descriptor, so what is asked is the
          // effect: no entry came from the folder.
          propertiesAclInherited = false;
          for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            if (!GetAce(dacl, i, &ace)) continue;
            if (static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE) propertiesAclInherited = true;
            char* text = nullptr;
            if (ConvertSidToStringSidA(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text)) {
              propertiesAclSids.push_back(text);
              LocalFree(text);
            }
          }
          LocalFree(sd);
        }
        CloseHandle(f);
      }
    }
    return FakeHost::MessageBox(owner, text, caption, style);
  }
};

std::string CurrentUserSid() {
  HANDLE token = nullptr;
  std::string text;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return text;
  char buffer[512];
  DWORD size = sizeof buffer;
  char* sid = nullptr;
  if (GetTokenInformation(token, TokenUser, buffer, size, &size) &&
      ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
    text = sid;
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  HANDLE f =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(f);
  return bytes;
}

// UTF-16LE bytes as 8-bit text (the tests' texts are ASCII).
std::string NarrowUtf16(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
  return text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

std::string UserValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kValuesKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  char value[1024];
  DWORD size = sizeof value, type = 0;
  const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return "<no value>";
  return std::string(value, size > 0 && value[size - 1] == '\0' ? size - 1 : size);
}

std::string ShortForm(const std::string& folder) {
  char buffer[MAX_PATH];
  const DWORD n = GetShortPathNameA(folder.c_str(), buffer, MAX_PATH);
  std::string s(buffer, n);
  if (!s.empty() && s.back() != '\\') s += '\\';
  return s;
}

int ProductState() { return Msi().QueryProductStateA(kProductCode); }

class InstallerRun : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    test::ResetEngine(engine);
    engine.run.SilentMode = false;
    engine.recorded.PackagePlatformMode = "Win32";
    engine.product.RevisionCode.clear();
    work_ = TempPath() + "pkw msi run\\";
    RemoveTree(work_);
    CreateDirectoryA(work_.c_str(), nullptr);
    CreateDirectoryA((work_ + "pkg").c_str(), nullptr);
    dataDir_ = work_ + "data dir\\";
    engine.paths.LogFileName = work_ + "logs\\setup.log";
    UseSetupLogFile(&engine.paths.LogFileName);
    FirstLogWrite = true;
    RegDeleteKeyA(HKEY_CURRENT_USER, kValuesKey);

    DefineVariable(engine, "TITLE", "Run Test", kContextInitialization);
    DefineVariable(engine, "ALLUSERS", "", kContextInitialization);
    DefineVariable(engine, "MSIHIDDENPROPERTIES", "USERPIN", kContextInitialization);
    DefineVariable(engine, "USERPIN", "4711-secret", kContextInitialization);
    DefineVariable(engine, "ADDLOCAL", "never in the file", kContextInitialization);
    DefineVariable(engine, "NOTE", "line one\r\n$ex\r\nline three", kContextInitialization);
    engine.messages.SetCaption("Run Test", false);
    InstallerMessageHandler() = MsiMessageHandler();
  }

  void TearDown() override {
    if (ProductState() == INSTALLSTATE_DEFAULT) {
      Msi().SetInternalUI(INSTALLUILEVEL_NONE, nullptr);
      Msi().InstallProductA(Package("run_ok.msi").c_str(), "REMOVE=ALL");
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, kValuesKey);
    UseSetupLogFile(nullptr);
    engine.paths.LogFileName.clear();
    engine.run.SilentMode = false;
    RemoveTree(work_);
    ClearVariables(engine);
  }

  static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(folder + name + "\\");
        else
          DeleteFileA((folder + name).c_str());
      } while (FindNextFileA(h, &found));
      FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
  }

  // A fresh copy of the built package: every run edits its package.
  std::string Package(const char* name) {
    const std::string copy = work_ + "pkg\\" + name;
    if (!FileExists(copy)) CopyFileA((std::string(PKW_MSI_RUN_PACKAGES) + "\\" + name).c_str(), copy.c_str(), FALSE);
    return copy;
  }

  InstallerRunRequest Request(const char* package, bool install) {
    InstallerRunRequest r;
    AddInstallerRunData(engine, r);
    r.packagePath = Package(package);
    r.parLines = {{"RECORDED", "yes", "yes"}};
    r.productCode = kProductCode;
    r.install = install;
    r.targetDir = "C:\\Program Files\\Pkw \"Run\" Test";
    r.dataDir = dataDir_;
    return r;
  }

  int Run(const InstallerRunRequest& request) {
    error_ = "unchanged";
    const int result = RunWindowsInstaller({host_, host_.installerState, engine}, request, error_);
    EXPECT_EQ(GetVariable(engine, "QARN_thFinished"), "TRUE");
    EXPECT_FALSE(host_.busy);
    return result;
  }

  std::string SetupLogText() {
    const std::string bytes = ReadBytes(engine.paths.LogFileName);
    EXPECT_FALSE(bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') << "no byte-order mark";
    EXPECT_EQ(bytes.size() % 2, 0u);
    return NarrowUtf16(bytes);
  }

  std::string PropertiesPath() const { return TempPath() + kProductCode; }

  RunHost host_;
  std::string work_, dataDir_, error_;
};

TEST_F(InstallerRun, InstallsAndRemovesAPackage) {
  ASSERT_EQ(Run(Request("run_ok.msi", true)), kInstallerComplete) << error_;
  EXPECT_EQ(error_, "");
  EXPECT_EQ(ProductState(), INSTALLSTATE_DEFAULT);
  EXPECT_TRUE(host_.boxes.empty());

  // The command line reached the package: folders in short form, the install location
  // with its quotes intact.
  const std::string shortData = ShortForm(dataDir_);
  EXPECT_EQ(UserValue("SRCDIR"), shortData);
  EXPECT_EQ(UserValue("MEDIAPACKAGEPATH"), MediaFolderOf(shortData));
  EXPECT_EQ(UserValue("ARPINSTALLLOCATION"), "C:\\Program Files\\Pkw \"Run\" Test");
  EXPECT_EQ(UserValue("ARPSYSTEMCOMPONENT"), "1");
  EXPECT_FALSE(FileExists(PropertiesPath()));
  EXPECT_FALSE(FileExists(PropertiesPath() + ".log"));

  const std::string log = SetupLogText();
  EXPECT_EQ(log.rfind("=== Run Test - Pakworth Wizard: Applying Changes @", 0), 0u) << log.substr(0, 200);
  EXPECT_NE(log.find("*** GUID ***\r\n" + std::string(kProductCode) + "\r\n"), std::string::npos);
  EXPECT_NE(log.find("*** Data Directory ***\r\n" + shortData + "\r\n"), std::string::npos);
  EXPECT_EQ(log.find("4711-secret"), std::string::npos);
  EXPECT_NE(log.find("USERPIN,********"), std::string::npos);
  // The installer's own log follows the header.
  const size_t headerEnd = log.find("*** MSI Directory ***");
  ASSERT_NE(headerEnd, std::string::npos);
  EXPECT_NE(log.find("PkwRunTest", headerEnd), std::string::npos) << log;

  // Installed for this user already: the second run reinstalls.
  ASSERT_EQ(Run(Request("run_ok.msi", true)), kInstallerComplete) << error_;

  ASSERT_EQ(Run(Request("run_ok.msi", false)), kInstallerComplete) << error_;
  EXPECT_NE(ProductState(), INSTALLSTATE_DEFAULT);
  EXPECT_NE(UserValue("installed"), "1");
  EXPECT_EQ(Count(SetupLogText(), "*** GUID ***"), 3u);
  EXPECT_FALSE(FileExists(PropertiesPath()));
}

TEST_F(InstallerRun, FailingPackageShowsAndReportsTheError) {
  host_.activeWindow = 0;
  ASSERT_EQ(Run(Request("run_fail.msi", true)), kInstallerFailed);
  EXPECT_NE(ProductState(), INSTALLSTATE_DEFAULT);
  const std::string systemText = SystemErrorText(1603);
  EXPECT_EQ(error_, systemText.empty() ? "PkwRunTest refuses to install (1)" : systemText);
  EXPECT_EQ(InstallerMessageHandler().lastInstallerError, "PkwRunTest refuses to install (1)");

  ASSERT_FALSE(host_.boxes.empty());
  EXPECT_EQ(host_.boxes[0], "Error\r\rPkwRunTest refuses to install (1)");
  EXPECT_EQ(host_.boxCaptions[0], "Run Test");
  EXPECT_EQ(host_.boxStyles[0] & 0xF0, kMbIconError);

  // While the installer ran the package could read its properties; now the file is gone.
  ASSERT_TRUE(host_.sawPropertiesFile);
  const std::string shortData = ShortForm(dataDir_);
  EXPECT_EQ(host_.propertiesSeen.rfind("SourceDir\r\n" + shortData + "\r\n$ex\r\nMEDIAPACKAGEPATH\r\n" +
                                           MediaFolderOf(shortData) + "\r\n$ex\r\nRECORDED\r\nyes\r\n$ex\r\n",
                                       0),
            0u)
      << host_.propertiesSeen;
  EXPECT_NE(host_.propertiesSeen.find("NOTE\r\nline one\r\n$DOLLAR$ex\r\nline three\r\n$ex\r\n"), std::string::npos);
  EXPECT_NE(host_.propertiesSeen.find("USERPIN\r\n4711-secret\r\n$ex\r\n"), std::string::npos);
  EXPECT_EQ(host_.propertiesSeen.find("ADDLOCAL"), std::string::npos);
  EXPECT_FALSE(FileExists(PropertiesPath()));

  // Passwords among the values: only this user and the system may open the file, nothing
  // inherited from the temporary folder.
  EXPECT_FALSE(host_.propertiesAclInherited);
  std::vector<std::string> sids = host_.propertiesAclSids;
  std::sort(sids.begin(), sids.end());
  std::vector<std::string> expected{CurrentUserSid(), "S-1-5-18"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sids, expected);
}

// The run reads what its request carries and nothing of the engine's state besides: a value
// expanded and a silent mode changed after the request was made do not reach it.
TEST_F(InstallerRun, ReadsItsRequestNotTheEngineState) {
  DefineVariable(engine, "PINREF", "$USERPIN$", kContextInitialization);
  const InstallerRunRequest request = Request("run_fail.msi", true);
  DefineVariable(engine, "USERPIN", "changed", kContextInitialization);
  engine.run.SilentMode = true;
  ASSERT_EQ(Run(request), kInstallerFailed);
  EXPECT_EQ(host_.boxes.size(), 1u);
  EXPECT_NE(host_.propertiesSeen.find("PINREF\r\n4711-secret\r\n$ex\r\n"), std::string::npos) << host_.propertiesSeen;
}

// Whatever the installer's own log says, the setup log ends every run with the installer's
// code and the system's text for it.
TEST_F(InstallerRun, TheInstallersResultEndsTheLog) {
  engine.run.SilentMode = true;
  struct Case {
    const char* what;
    const char* package;
    bool install;
    unsigned code;
  };
  const Case cases[] = {
      {"install", "run_ok.msi", true, 0},
      {"removal", "run_ok.msi", false, 0},
      {"failing install", "run_fail.msi", true, 1603},
  };
  for (const Case& c : cases) {
    Run(Request(c.package, c.install));
    const std::string text = SystemErrorText(c.code);
    const std::string line =
        "    Installer result: " + std::to_string(c.code) + (text.empty() ? "" : " (" + text + ")");
    const std::string log = SetupLogText();
    ASSERT_GE(log.size(), line.size() + 2) << c.what;
    EXPECT_EQ(log.substr(log.size() - line.size() - 2), line + "\r\n")
        << c.what << "\n"
        << log.substr(log.size() > 400 ? log.size() - 400 : 0);
  }
}

TEST_F(InstallerRun, SilentRunShowsNoBox) {
  engine.run.SilentMode = true;
  ASSERT_EQ(Run(Request("run_fail.msi", true)), kInstallerFailed);
  EXPECT_TRUE(host_.boxes.empty());
  EXPECT_EQ(InstallerMessageHandler().lastInstallerError, "PkwRunTest refuses to install (1)");
  EXPECT_FALSE(FileExists(PropertiesPath()));
}

TEST_F(InstallerRun, CancelWinsOverTheInstallersError) {
  host_.cancel = true;
  EXPECT_EQ(Run(Request("run_fail.msi", true)), kInstallerCancelled);
  EXPECT_EQ(GetVariable(engine, "QARN_thCancelled"), "TRUE");
  EXPECT_NE(ProductState(), INSTALLSTATE_DEFAULT);
  EXPECT_FALSE(FileExists(PropertiesPath()));
}

TEST_F(InstallerRun, ProductCodeMustBeAGuid) {
  InstallerRunRequest request = Request("run_ok.msi", true);
  request.productCode = "..\\..\\win.ini";
  EXPECT_EQ(Run(request), kInstallerFailed);
  EXPECT_NE(error_.find("not a GUID in braces"), std::string::npos) << error_;
  EXPECT_NE(ProductState(), INSTALLSTATE_DEFAULT);
  EXPECT_FALSE(FileExists(engine.paths.LogFileName));
}

TEST_F(InstallerRun, TemporaryFolderMustBeAFullPath) {
  // The current folder is the one a relative temporary folder would put the files into.
  char current[MAX_PATH];
  const std::string here(current, GetCurrentDirectoryA(MAX_PATH, current));
  for (const char* folder : {"", ".\\", "tmp\\"}) {
    host_.tempDir = folder;
    EXPECT_EQ(Run(Request("run_ok.msi", true)), kInstallerFailed) << folder;
    EXPECT_NE(error_.find("The temporary folder"), std::string::npos) << error_;
    EXPECT_FALSE(FileExists(here + "\\" + kProductCode)) << folder;
    EXPECT_FALSE(FileExists(here + "\\tmp\\" + kProductCode)) << folder;
    EXPECT_NE(ProductState(), INSTALLSTATE_DEFAULT);
  }
}

TEST_F(InstallerRun, PendingQuitEndsThePumpingNotTheRun) {
  host_.keepQuit = true;
  PostQuitMessage(7);
  ASSERT_EQ(Run(Request("run_ok.msi", true)), kInstallerComplete) << error_;
  // The pump, which returns at once while the quit waits, is not called round and round.
  EXPECT_LE(host_.pumps, 1);
  EXPECT_EQ(ProductState(), INSTALLSTATE_DEFAULT);
  // The quit is still there for the program's own loop.
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(InstallerRun, NoLogNameWritesNoLog) {
  engine.paths.LogFileName.clear();
  ASSERT_EQ(Run(Request("run_ok.msi", true)), kInstallerComplete) << error_;
  EXPECT_FALSE(FileExists(work_ + "logs"));
  EXPECT_FALSE(FileExists(PropertiesPath() + ".log"));
}

}  // namespace
