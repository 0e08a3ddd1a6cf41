// The web media driver with the real media threads, pkw.lib and both download clients under
// Wine, against the loopback server of web_server.py: a block downloaded, checked against its
// SHA-256, extracted and placed; a wrong hash refused; a cancel in the middle of a download;
// the retry dialogs answered by their time-out and by a helper thread; the OFFLINE copy and a
// local archive used before any download.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/errors.h"
#include "core/variables.h"
#include "media/media_files_win.h"
#include "media/media_threads_win.h"
#include "messages/messages.h"
#include "portable/threads.h"
#include "install/web_media.h"
#include "startup/media_watchdogs_win.h"
#include "system/file_utils_win.h"
#include "ui/host_win.h"
#include "media/retry_dialogs_win.h"
#include "cng_crypto_win.h"
#include "progress_dialogs.h"
#include "win_test_util.h"

namespace pkw {
namespace {

const std::string kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
std::string HttpUrl(const std::string& path) { return "http://127.0.0.1:" + Env("PKW_WEB_HTTP") + path; }
using pkwtest::PathExists;
std::string ReadAll(const std::string& path) { return pkwtest::ReadFileText(path); }

// The server's own SHA-256 of a served file.
std::string ServedSha256(EngineState& engine, const std::string& name) {
  WebDownloads downloads(engine.messages, WebDownloads::Clients::FallbackOnly);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + "pkw-sha-" + name + ".txt";
  DownloadRequest request;
  request.url = HttpUrl("/sha256/" + name);
  request.fileName = file;
  if (!downloads.DownloadFile(request, {}).Fetched()) return "<not fetched>";
  std::string sha = ReadAll(file);
  DeleteFileA(file.c_str());
  return sha;
}

// Presses a button of every retry dialog shown until stopped, after choosing the second choice
// when asked to; counts the dialogs and keeps the caption of the last one.
class RetryAnswerer {
 public:
  RetryAnswerer(int button, bool secondChoice)
      : button_(button), secondChoice_(secondChoice), thread_([this] {
          while (!stop_) {
            HWND dialog = FindWindowA(kRetryDialogClass, nullptr);
            if (dialog && IsWindowVisible(dialog)) {
              char caption[256] = "";
              GetWindowTextA(dialog, caption, sizeof caption);
              lastCaption = caption;
              if (secondChoice_) SendMessageA(GetDlgItem(dialog, 211), BM_CLICK, 0, 0);
              PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), 0);
              ++shown;
              while (!stop_ && IsWindowVisible(dialog)) Sleep(20);
            }
            Sleep(20);
          }
        }) {}
  ~RetryAnswerer() {
    stop_ = true;
    thread_.Join();
  }
  std::atomic<int> shown{0};
  std::string lastCaption;

 private:
  int button_;
  bool secondChoice_;
  std::atomic<bool> stop_{false};
  winlib::WorkerThread thread_;
};

class WebMediaWin : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("PKW_WEB_HTTP").empty()) << "run through web_server.py";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "pkw-media-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    RemoveTree(root_);
    ResetEngineState(engine);
    data = Target();
    served = Env("PKW_WEB_SERVED");
    engine.product.RevisionCode = kRevision;
    engine.paths.SetupDataDir = data;
    engine.variables.Define("EXEDIR", Root() + "\\exe\\");
    engine.variables.Define("QARN_thProgressText", "");
    engine.run.SilentMode = true;
    settings.archivePath = data + "DATA.7zip";
    // The temporary extraction folder holds the folder of an interrupted run of a setup that
    // no longer runs (no process has the id 999999).
    ForceFolders(host.TempDir() + "qarn\\x999999-1-1\\DATA");
    std::ofstream(host.TempDir() + "qarn\\x999999-1-1\\DATA\\stale.txt") << "old";
  }
  void TearDown() override {
    RemoveTree(root_);
  }
  static void RemoveTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string Target() const { return Root() + "\\data\\"; }
  std::string Root() const { return root_; }
  std::string root_;

  // DATA.7zip in the served folder: DATA\bin\app.txt, DATA\readme.txt, and an entry outside
  // the block's folder.
  void ServeArchive(const std::string& name = "DATA.7zip") {
    pkwtest::WriteZip(served + name, [](pkwlib::ZipWriter& zip) {
      zip.AddFile("DATA/bin/app.txt", "the program");
      zip.AddFile("DATA/readme.txt", "read me");
      zip.AddFile("stray/outside.txt", "not of the block");
    });
  }
  void RecordSha(const std::string& sha) {
    engine.script.CompilerVariables.Add(BlockSha256VariableName("DATA\\"));
    engine.script.CompilerVariables.Add(sha);
  }
  std::string Prepare(const std::string& block = "DATA\\") {
    try {
      EXPECT_TRUE(PrepareWebMedia(host, engine, block, settings));
      return std::string();
    } catch (const Exception& e) {
      return e.what();
    }
  }

  WinHost host{engine};
  WebMediaSettings settings;
  std::string data;
  std::string served;
};

TEST_F(WebMediaWin, BlockIsDownloadedCheckedExtractedAndPlaced) {
  ServeArchive();
  RecordSha(ServedSha256(engine, "DATA.7zip"));
  engine.script.WebMediaFiles.Add("DATA");
  engine.script.WebMediaFiles.Add("bin\\app.txt");
  engine.script.WebMediaFiles.Add("program\\bin");
  settings.urls = {HttpUrl("/status/404/DATA.7zip"), HttpUrl("/served/DATA.7zip")};
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(ReadAll(data + "program\\bin\\app.txt"), "the program") << "a listed file goes to its folder";
  EXPECT_EQ(ReadAll(data + "DATA\\readme.txt"), "read me") << "the rest stays in the block's folder";
  EXPECT_FALSE(PathExists(data + "DATA\\stale.txt")) << "the stale temporary folder was not placed";
  EXPECT_TRUE(PathExists(data + "DATA\\" + kRevision)) << "the revision stamp";
  EXPECT_FALSE(PathExists(data + "DATA.7zip")) << "the downloaded archive is deleted once placed";
  EXPECT_FALSE(PathExists(data + "stray")) << "only the block's folder is placed";
  // Nothing stays behind: the ended run's folder, this extraction's own, the stray entry.
  EXPECT_FALSE(PathExists(host.TempDir() + "qarn"));
  EXPECT_NE(GetVariable(engine, "QARN_thProgressText").find(engine.messages.Text(15) + "DATA\r"), std::string::npos);
}

TEST_F(WebMediaWin, WrongHashIsRefusedAndNothingIsExtracted) {
  ServeArchive();
  RecordSha(std::string(64, '0'));
  settings.urls = {HttpUrl("/served/DATA.7zip")};
  EXPECT_EQ(Prepare(), engine.messages.Text(16));
  EXPECT_FALSE(PathExists(data + "DATA.7zip")) << "the refused download is deleted";
  EXPECT_FALSE(PathExists(data + "DATA")) << "nothing of the block is left";
  EXPECT_FALSE(PathExists(data + "program"));
}

TEST_F(WebMediaWin, PlainHttpWithoutRecordedHashIsRefused) {
  ServeArchive();
  settings.urls = {HttpUrl("/served/DATA.7zip")};
  EXPECT_EQ(Prepare(), engine.messages.Text(16));
  EXPECT_FALSE(PathExists(data + "DATA.7zip"));
  EXPECT_FALSE(PathExists(data + "DATA\\readme.txt"));
}

// The user cancels while the body is still arriving: the thread stops at its next report and
// neither the archive nor the block is left behind.
TEST_F(WebMediaWin, CancelInTheMiddleOfADownloadLeavesNothingBehind) {
  engine.run.SilentMode = false;
  RecordSha(std::string(64, '0'));
  settings.urls = {HttpUrl("/slow/8000000/DATA.7zip")};
  const DWORD mainThread = GetCurrentThreadId();
  std::atomic<bool> stop{false};
  winlib::WorkerThread canceller([&] {
    while (!stop && GetVariable(engine, "QARN_thProgressText").empty()) Sleep(10);
    host.SetCancelRequested(true);
    PostThreadMessageA(mainThread, WM_NULL, 0, 0);
  });
  const std::string error = Prepare();
  stop = true;
  canceller.Join();
  EXPECT_EQ(error, engine.messages.Text(14));
  EXPECT_FALSE(PathExists(data + "DATA.7zip")) << "no half-written archive";
  EXPECT_FALSE(PathExists(data + "DATA"));
}

// A failed system download asks whether to resume; left alone the question answers OK by its
// time-out and the download is tried again.
TEST_F(WebMediaWin, RetryDownloadQuestionAnswersByItsTimeOut) {
  engine.run.SilentMode = false;
  host.WebMedia().SetRetryTimeout(300);
  ServeArchive();
  RecordSha(ServedSha256(engine, "DATA.7zip"));
  settings.urls = {HttpUrl("/once404/" + std::string(Env("PKW_WEB_HTTP")) + "-timeout/DATA.7zip")};
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(ReadAll(data + "DATA\\readme.txt"), "read me");
}

// A damaged archive asks what to do; Cancel pressed by another thread gives up with message 16.
TEST_F(WebMediaWin, RetryExtractionQuestionCancelledGivesUp) {
  engine.run.SilentMode = false;
  std::ofstream(served + "BROKEN.7zip", std::ios::binary) << "this is no archive";
  engine.script.CompilerVariables.Add(BlockSha256VariableName("BROKEN\\"));
  engine.script.CompilerVariables.Add(ServedSha256(engine, "BROKEN.7zip"));
  settings.archivePath = data + "BROKEN.7zip";
  settings.urls = {HttpUrl("/served/BROKEN.7zip")};
  RetryAnswerer answerer(IDCANCEL, false);
  EXPECT_EQ(Prepare("BROKEN\\"), engine.messages.Text(16));
  EXPECT_EQ(answerer.shown.load(), 1);
  EXPECT_EQ(answerer.lastCaption, engine.messages.Text(76));
  EXPECT_FALSE(PathExists(data + "BROKEN"));
}

// An archive whose stored password is wrong: ten attempts, then the question; silent, message 16
// at once after the ten.
TEST_F(WebMediaWin, WrongPasswordIsRetriedThenAsked) {
  pkwlib::CngCrypto crypto;
  pkwtest::WriteZip(served + "SECRET.7zip", [&](pkwlib::ZipWriter& zip) {
    zip.SetPassword(&crypto, "right");
    zip.AddFile("SECRET/a.txt", "a");
  });
  engine.script.CompilerVariables.Add(BlockSha256VariableName("SECRET\\"));
  engine.script.CompilerVariables.Add(ServedSha256(engine, "SECRET.7zip"));
  settings.archivePath = data + "SECRET.7zip";
  settings.urls = {HttpUrl("/served/SECRET.7zip")};
  settings.password = "wrong";
  EXPECT_EQ(Prepare("SECRET\\"), engine.messages.Text(16));
  EXPECT_FALSE(PathExists(data + "SECRET"));
  engine.run.SilentMode = false;
  {
    RetryAnswerer answerer(IDCANCEL, false);
    EXPECT_EQ(Prepare("SECRET\\"), engine.messages.Text(16));
    EXPECT_EQ(answerer.shown.load(), 1);
  }
  // The right password: the same block is extracted.
  settings.password = "right";
  EXPECT_EQ(Prepare("SECRET\\"), "");
  EXPECT_EQ(ReadAll(data + "SECRET\\a.txt"), "a");
}

TEST_F(WebMediaWin, LocalArchiveIsUsedBeforeAnyDownload) {
  ServeArchive();
  ForceFolders(Root() + "\\exe");
  ASSERT_TRUE(CopyFileA((served + "DATA.7zip").c_str(), (Root() + "\\exe\\DATA.7zip").c_str(), FALSE));
  settings.urls = {HttpUrl("/status/500/DATA.7zip")};
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(ReadAll(data + "DATA\\readme.txt"), "read me");
  EXPECT_TRUE(PathExists(Root() + "\\exe\\DATA.7zip")) << "a local archive is kept";
}

TEST_F(WebMediaWin, OfflineBlockIsCopiedAndTheMediaKept) {
  const std::string media = Root() + "\\media\\";
  ForceFolders(media + "offline\\sub");
  ForceFolders(media + "mergemod");
  std::ofstream(media + "offline\\sub\\a.txt") << "a";
  std::ofstream(media + "mergemod\\m.msm") << "m";
  engine.paths.LocalDataDir = media;
  ASSERT_EQ(Prepare("OFFLINE\\"), "");
  EXPECT_EQ(ReadAll(data + "offline\\sub\\a.txt"), "a");
  EXPECT_EQ(ReadAll(data + "m.msm"), "m") << "merge modules go to the data folder itself";
  EXPECT_TRUE(PathExists(media + "offline\\sub\\a.txt")) << "the setup's own media is copied, never moved";
  EXPECT_TRUE(PathExists(data + "OFFLINE\\" + kRevision));
}

// A download that stops arriving cannot see the cancel (it reports nothing): its watchdog on the
// helper form's timer gives up on it, the wait ends with the cancel and the thread is left to
// end on its own. Last of the group: the abandoned thread still holds its stalled connection
// for some seconds, and the downloads of a later case would share the server with it.
TEST_F(WebMediaWin, WatchdogGivesUpOnADownloadThatDoesNotStopAfterTheCancel) {
  engine.run.SilentMode = false;
  RecordSha(std::string(64, '0'));
  // The server's request log is kept for its life: a key of this run's own.
  const std::string key = "watchdog" + std::to_string(GetTickCount64());
  settings.urls = {HttpUrl("/stall/8000000/" + key + "/DATA.7zip")};
  std::vector<std::string> logged;
  forms::TImageListPool pool(engine.messages,
                             {/*watchdogPeriodMs=*/300, {}, [&](std::string_view line) { logged.emplace_back(line); }});
  UseHelperFormWatchdogs(host.WebMedia(), &pool);
  const DWORD mainThread = GetCurrentThreadId();
  std::atomic<bool> stop{false};
  winlib::WorkerThread canceller([&] {
    // Cancelled once the server has the request: the body has started and then stalls.
    WebDownloads downloads(engine.messages, WebDownloads::Clients::FallbackOnly);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    DownloadRequest request;
    request.url = HttpUrl("/log/" + key);
    request.fileName = std::string(temp) + "pkw-watchdog-log.txt";
    while (!stop) {
      if (downloads.DownloadFile(request, {}).Fetched() && ReadAll(request.fileName).find("GET") != std::string::npos)
        break;
      Sleep(50);
    }
    DeleteFileA(request.fileName.c_str());
    host.SetCancelRequested(true);
    PostThreadMessageA(mainThread, WM_NULL, 0, 0);
  });
  const std::string error = Prepare();
  stop = true;
  canceller.Join();
  UseHelperFormWatchdogs(host.WebMedia(), nullptr);
  EXPECT_EQ(error, engine.messages.Text(14));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("no longer waited for"), std::string::npos) << logged[0];
  EXPECT_FALSE(PathExists(data + "DATA"));
}

// Listed files whose source or folder leave their folder once resolved are not placed, and the
// block fails. The data folder lies deep in the test's own folder, which the targets never
// leave even unconfined.
TEST_F(WebMediaWin, ListedFilesAreConfinedToTheirFolders) {
  struct Case {
    const char* what;
    const char* source;
    const char* folder;
    const char* notWritten;  // below the test's folder
  } cases[] = {
      {"folder above the data folder", "bin\\app.txt", "..\\..\\victim", "a\\victim\\app.txt"},
      {"folder on another path", "bin\\app.txt", "..\\data-not\\x", "a\\b\\data-not\\x\\app.txt"},
      {"source above the block", "..\\stray\\outside.txt", "program", "a\\b\\data\\program\\outside.txt"},
      {"source the block itself", "..", "program", "a\\b\\data\\program\\DATA"},
  };
  ServeArchive();
  RecordSha(ServedSha256(engine, "DATA.7zip"));
  for (const Case& c : cases) {
    data = Root() + "\\a\\b\\data\\";
    engine.paths.SetupDataDir = data;
    settings.archivePath = data + "DATA.7zip";
    settings.urls = {HttpUrl("/served/DATA.7zip")};
    engine.script.WebMediaFiles.Clear();
    for (const char* field : {"DATA", c.source, c.folder}) engine.script.WebMediaFiles.Add(field);
    EXPECT_EQ(Prepare(), engine.messages.Text(16)) << c.what;
    EXPECT_FALSE(PathExists(Root() + "\\" + c.notWritten)) << c.what;
    EXPECT_FALSE(PathExists(data + "DATA\\" + kRevision)) << c.what;
    EXPECT_FALSE(PathExists(host.TempDir() + "qarn")) << c.what;
  }
}

// Two setups unpack blocks of one name at the same time: each extraction has a folder of its
// own, and each data folder gets only its own archive's files.
TEST_F(WebMediaWin, ConcurrentExtractionsOfOneBlockNameKeepTheirFiles) {
  constexpr int kFiles = 300;
  std::vector<ExtractMediaRequest> requests(2);
  for (int n = 0; n < 2; ++n) {
    const std::string product = "product" + std::to_string(n);
    ExtractMediaRequest& r = requests[n];
    r.targetDir = Root() + "\\" + product + "\\";
    ForceFolders(r.targetDir);
    r.archive = r.targetDir + "DATA.7zip";
    pkwtest::WriteZip(r.archive, [&](pkwlib::ZipWriter& zip) {
      for (int f = 0; f < kFiles; ++f)
        zip.AddFile("DATA/" + product + "-" + std::to_string(f) + ".txt", std::string(4096, 'a' + n));
    });
    r.tempDir = host.TempDir() + "qarn\\";
  }
  std::vector<std::unique_ptr<IMediaThread>> threads;
  for (const ExtractMediaRequest& r : requests) threads.push_back(host.Media().StartExtractMedia(r));
  while (!threads[0]->Done() || !threads[1]->Done()) Sleep(10);
  for (int n = 0; n < 2; ++n) {
    const std::string what = "product" + std::to_string(n);
    EXPECT_TRUE(threads[n]->Result()) << what << ": " << threads[n]->ErrorText();
    int own = 0, foreign = 0;
    for (const auto& entry : std::filesystem::directory_iterator(requests[n].targetDir + "DATA"))
      ++(entry.path().filename().string().rfind(what + "-", 0) == 0 ? own : foreign);
    EXPECT_EQ(own, kFiles) << what;
    EXPECT_EQ(foreign, 0) << what;
  }
}

// A download given up on by its watchdog runs on: from then on it reports to no dialogs (the
// run frees them at its end), and once it ends its partial archive is gone.
TEST_F(WebMediaWin, AnAbandonedDownloadReachesNoDialogsAndLeavesNoArchive) {
  struct Case {
    const char* what;
    const char* path;
  } cases[] = {
      {"a drip: the next report finds it given up", "/drip/"},
      {"a stall: the connection closes early", "/stall/8000000/"},
  };
  for (const Case& c : cases) {
    pkwtest::ProgressCounter dialogs;
    WebDownloads downloads(engine.messages, WebDownloads::Clients::FallbackOnly);
    GrabMediaRequest request;
    request.urls = {HttpUrl(c.path + std::to_string(GetTickCount64()) + "/DATA.7zip")};
    request.fileName = data + "DATA.7zip";
    request.resume = false;
    const auto thread = StartGrabMedia(dialogs, engine.messages, downloads, request);
    // Given up on once its body has started (a stalled one sends no more reports).
    for (int wait = 0; wait < 1000 && dialogs.reports < 1; ++wait) Sleep(10);
    ASSERT_TRUE(PathExists(request.fileName)) << c.what << ": the body has started";
    thread->Abandon();
    const int reportsWhenAbandoned = dialogs.reports;
    // The worker ends by itself (the stalled server closes after 10 s); until then it is waited for.
    for (int wait = 0; wait < 300 && PathExists(request.fileName); ++wait) Sleep(100);
    EXPECT_FALSE(PathExists(request.fileName)) << c.what;
    EXPECT_EQ(dialogs.reports, reportsWhenAbandoned) << c.what;
  }
}

TEST(MediaFiles, Sha256OfAKnownText) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + "pkw-sha-abc.txt";
  std::ofstream(file, std::ios::binary) << "abc";
  EXPECT_EQ(FileSha256(file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  DeleteFileA(file.c_str());
  EXPECT_EQ(FileSha256(file), "");
}

}  // namespace
}  // namespace pkw
