// The web media driver's decisions against the fake host and media threads: a block found by
// its revision stamp, fetched, checked against its recorded SHA-256, retried or given up by the
// user's (or the silent run's) answer, cancelled; the OFFLINE copy, local archives, media mode
// 2's moves, and the two statements.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/variables.h"
#include "messages/messages.h"
#include "script_fixture.h"
#include "script_test.h"
#include "script/statements_registry.h"
#include "install/recorded_actions.h"
#include "install/web_media.h"

namespace pkw::test {
namespace {

// The stamp file named by this revision code, inside a block's folder, is what marks the block as
// complete (see kStamp).
const std::string kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
const std::string kData = "C:\\data\\";
const std::string kBlock = "DATA\\";
// FolderExists checks and the folders set of the fake use this form, which has no trailing
// backslash, while file paths are built from kData + kBlock.
const std::string kBlockFolder = "C:\\data\\DATA";  // as the fake keeps folders
// This is "C:\data\DATA\" followed by the revision code. If it is present, Prepare returns ""
// without any media call, as the first test shows.
const std::string kStamp = kData + kBlock + kRevision;
// The downloaded archive is written here, and extraction reads it unless a local archive beside
// the setup is used instead.
const std::string kArchive = kData + "DATA.7zip";
// This is 64 hex characters, the length of a SHA-256 digest written in hex. Tests compare it with
// the sha256 field of the extract request.
const std::string kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class WebMedia : public ScriptTest {
 protected:
  // Loop tests call ResetEngine, assign a fresh FakeHost and call SetUp again, so each case starts
  // from these same engine values and settings.
  void SetUp() override {
    ScriptTest::SetUp();
    Engine().product.RevisionCode = kRevision;
    Engine().paths.SetupDataDir = kData;
    // A local archive is looked for in this folder, as "C:\setup\DATA.7zip", unless SFXPATH names
    // another one.
    Engine().variables.Define("EXEDIR", "C:\\setup\\");
    // There is a single https URL by default, so no recorded hash is needed for the plain download
    // tests.
    settings.urls = {"https://example.test/DATA.7zip"};
    settings.archivePath = kArchive;
    settings.password = "pw";
  }
  // Compiler variables are kept as a flat list of name then value. The two Add calls must stay in
  // this order for the lookup to pair them.
  void RecordSha(const std::string& sha) {
    Engine().script.CompilerVariables.Add(BlockSha256VariableName(kBlock));
    Engine().script.CompilerVariables.Add(sha);
  }
  // The error text PrepareWebMedia raised, '' when it answered true.
  std::string Prepare(const std::string& block = kBlock) {
    // Only Exception is caught, so any other exception type escapes and fails the test. Both paths
    // check that the busy flag was reset.
    try {
      EXPECT_TRUE(PrepareWebMedia(host, Engine(), block, settings));
      EXPECT_FALSE(host.busy) << "the worker busy flag is cleared";
      return std::string();
    } catch (const Exception& e) {
      EXPECT_FALSE(host.busy) << "the worker busy flag is cleared after an error too";
      return e.what();
    }
  }
  bool Stamped() const { return host.fileSystem.files.count(kStamp) > 0; }
  // This is the fake's ordered log of operations, such as "grab", "extract", "ask extract", "move
  // ...", "terminate" and "watchdog on N". Tests compare whole sequences, so every extra call
  // shows up.
  std::vector<std::string>& Calls() { return host.media.calls; }
  // Each fake operation takes the next queued answer. Tests queue MediaAnswer{} for a step that
  // succeeds and this for one that fails with errorText.
  static MediaAnswer Failed(std::string error = "failed") {
    MediaAnswer a;
    a.result = false;
    a.errorText = std::move(error);
    return a;
  }

  // Passed by reference to PrepareWebMedia. A proxy entered in a retry is written back into it.
  WebMediaSettings settings;
};

TEST_F(WebMedia, StampedBlockIsNotFetchedAgain) {
  host.fileSystem.folders.insert(kBlockFolder);
  host.fileSystem.files[kStamp] = {};
  EXPECT_EQ(Prepare(), "");
  EXPECT_TRUE(Calls().empty());
}

// With REMOVE set to TRUE, Prepare answers true and leaves the block unfetched and unstamped.
TEST_F(WebMedia, NothingIsFetchedForAnUninstall) {
  Engine().variables.Define("REMOVE", "TRUE");
  EXPECT_EQ(Prepare(), "");
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(Stamped());
}

TEST_F(WebMedia, UnstampedBlockIsEmptiedDownloadedExtractedAndStamped) {
  host.fileSystem.folders.insert(kBlockFolder);
  // A file already in an unstamped block folder must be removed before the fetch, so no leftover
  // mixes with the new content.
  host.fileSystem.files[kData + kBlock + "stale.txt"] = {};
  // COPYWEBLOCK and QARN_COMPRESS_INSTALLER_CACHE only pass through, into the copyWebBlock and
  // compressCopy fields of the extract request.
  Engine().variables.Define("COPYWEBLOCK", "D:\\keep");
  Engine().variables.Define("QARN_COMPRESS_INSTALLER_CACHE", "TRUE");
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(host.fileSystem.files.count(kData + kBlock + "stale.txt"), 0u) << "left by an interrupted fetch";
  EXPECT_EQ(Calls(), (std::vector<std::string>{"grab", "extract"}));
  ASSERT_EQ(host.media.grabs.size(), 1u);
  const GrabMediaRequest& grab = host.media.grabs[0];
  EXPECT_EQ(grab.urls, settings.urls);
  EXPECT_EQ(grab.fileName, kArchive);
  // The progress prefix is message 13 followed by the block name without its trailing backslash,
  // here "DATA".
  EXPECT_EQ(grab.progressPrefix, SetupMessage(13) + "DATA");
  ASSERT_EQ(host.media.extracts.size(), 1u);
  const ExtractMediaRequest& extract = host.media.extracts[0];
  EXPECT_EQ(extract.archive, kArchive);
  EXPECT_EQ(extract.targetDir, kData);
  EXPECT_EQ(extract.tempDir, "C:\\temp\\qarn\\");
  // A downloaded archive is not kept after extraction, while a local archive is (keepArchive true
  // in the hash cases and the local archive test).
  EXPECT_FALSE(extract.keepArchive);
  EXPECT_EQ(extract.password, "pw");
  EXPECT_EQ(extract.progressPrefix, SetupMessage(15) + "DATA");
  EXPECT_EQ(extract.copyWebBlock, "D:\\keep");
  EXPECT_TRUE(extract.compressCopy);
  EXPECT_TRUE(Stamped());
  // A second statement needing the block finds the stamp.
  EXPECT_EQ(Prepare(), "");
  // The count stays at two, because the stamp written by the first call stops a second grab or
  // extract.
  EXPECT_EQ(Calls().size(), 2u);
}

// What the archive is checked against, by where it came from and what the builder recorded.
TEST_F(WebMedia, ArchiveHashRequiredOverPlainHttp) {
  struct Case {
    const char* what;
    const char* url;  // '' : a local archive beside the setup
    bool recorded;
    bool extracted;
    // "sha" means the extract request must carry kSha, and "" means an empty hash was passed.
    const char* shaPassed;
  } cases[] = {
      {"http with a recorded hash", "http://example.test/DATA.7zip", true, true, "sha"},
      {"http without one is refused", "HTTP://example.test/DATA.7zip", false, false, ""},
      {"https with a recorded hash", "https://example.test/DATA.7zip", true, true, "sha"},
      {"https without one", "https://example.test/DATA.7zip", false, true, ""},
      // The listed URL is https; the one the body came from decides.
      {"https redirected to http without one is refused", "http://elsewhere.test/DATA.7zip", false, false, ""},
      {"local with a recorded hash", "", true, true, "sha"},
      {"local without one", "", false, true, ""},
  };
  for (const Case& c : cases) {
    ResetEngine();
    host = FakeHost();
    SetUp();
    // The run is silent so that a refused archive ends at once with an error instead of a
    // question.
    Engine().run.SilentMode = true;
    if (c.recorded) RecordSha(std::string(kSha.begin(), kSha.end()));
    // An empty URL stands for the local case. The archive is then put beside the setup and no grab
    // is expected.
    const bool local = std::string(c.url).empty();
    if (local) host.fileSystem.files["C:\\setup\\DATA.7zip"] = {};
    MediaAnswer grab;
    grab.fetchedUrl = c.url;
    host.media.answers = {grab};
    // The archive is placed at kArchive so that the refused cases can show it gets deleted.
    host.fileSystem.files[kArchive] = {};
    const std::string error = Prepare();
    EXPECT_EQ(host.media.grabs.size(), local ? 0u : 1u) << c.what;
    ASSERT_EQ(host.media.extracts.size(), c.extracted ? 1u : 0u) << c.what;
    if (c.extracted) {
      EXPECT_EQ(host.media.extracts[0].sha256, std::string(c.shaPassed) == "sha" ? kSha : "") << c.what;
      EXPECT_EQ(host.media.extracts[0].keepArchive, local) << c.what;
      EXPECT_EQ(error, "") << c.what;
    } else {
      // A refused unchecked download reports message 16, the same as a damaged archive. The last
      // log line names SHA-256 as the reason.
      EXPECT_EQ(error, SetupMessage(16)) << c.what;
      EXPECT_EQ(host.fileSystem.files.count(kArchive), 0u) << c.what << ": the unchecked download is deleted";
      EXPECT_FALSE(Stamped()) << c.what;
      ASSERT_FALSE(host.log.empty());
      EXPECT_NE(host.log.back().find("SHA-256"), std::string::npos) << c.what;
    }
  }
}

TEST_F(WebMedia, HashMismatchFailsLikeADamagedArchive) {
  RecordSha(kSha);
  // The mismatch answer has empty error text. The log line checked below therefore comes from the
  // driver, not from the answer.
  MediaAnswer mismatch = Failed("");
  mismatch.hashMismatch = true;
  // Silent: an error at once, with the reason in the log and the block folder gone.
  Engine().run.SilentMode = true;
  // The two answers are used by the grab and then the extract.
  host.media.answers = {MediaAnswer{}, mismatch};
  EXPECT_EQ(Prepare(), SetupMessage(16));
  EXPECT_FALSE(host.fileSystem.FolderExists(kBlockFolder));
  ASSERT_FALSE(host.log.empty());
  EXPECT_NE(host.log.back().find("does not match its recorded SHA-256"), std::string::npos);
  EXPECT_EQ(host.media.extracts.size(), 1u) << "never retried silently";
  // Asked: a fresh copy downloads again, not resuming.
  Engine().run.SilentMode = false;
  // A fresh FakeMedia clears the answers, calls and requests. The file system is kept, so the
  // archive is placed again below.
  host.media = FakeMedia();
  // Four answers are used by grab, the failing extract, the second grab and the final extract. The
  // "ask extract" question takes none of them, which is why Calls has five entries.
  host.media.answers = {MediaAnswer{}, mismatch, MediaAnswer{}, MediaAnswer{}};
  host.fileSystem.files[kArchive] = {};
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"grab", "extract", "ask extract", "grab", "extract"}));
  // Choosing a fresh copy after a mismatch downloads from the start instead of resuming the
  // damaged file.
  EXPECT_FALSE(host.media.grabs[1].resume);
  EXPECT_TRUE(Stamped());
}

// The builder's recorded size bounds the download; a silent run also bounds its time.
TEST_F(WebMedia, DownloadIsBoundedByTheRecordedSizeAndSilentlyInTime) {
  struct Case {
    const char* what;
    const char* recorded;  // nullptr: none
    bool silent;
    // maxSize is 0 when nothing usable is recorded. For example, "12x" is not all digits, so it
    // gives 0 and not 12.
    uint64_t maxSize;
    bool timeLimited;
  } cases[] = {
      {"recorded, attended", "123456", false, 123456, false},
      {"recorded, silent", "123456", true, 123456, true},
      {"none recorded", nullptr, true, 0, true},
      {"not a size", "12x", false, 0, false},
  };
  for (const Case& c : cases) {
    ResetEngine();
    host = FakeHost();
    SetUp();
    Engine().run.SilentMode = c.silent;
    if (c.recorded) {
      // The size is recorded as a name/value pair, in the same way as RecordSha.
      Engine().script.CompilerVariables.Add(BlockSizeVariableName(kBlock));
      Engine().script.CompilerVariables.Add(c.recorded);
    }
    EXPECT_EQ(Prepare(), "") << c.what;
    ASSERT_EQ(host.media.grabs.size(), 1u) << c.what;
    EXPECT_EQ(host.media.grabs[0].maxSize, c.maxSize) << c.what;
    // Only whether a time limit is set is checked, not its value.
    EXPECT_EQ(host.media.grabs[0].timeLimitSeconds > 0, c.timeLimited) << c.what;
  }
}

// A silent run that resumed an archive left by an earlier run and finds it damaged fetches it
// once more from the start; a fresh download that fails is not fetched again.
TEST_F(WebMedia, SilentRunFetchesAStalePartialArchiveAgainOnce) {
  struct Case {
    const char* what;
    bool partialBefore;
    std::vector<std::string> calls;
    const char* error;
  } cases[] = {
      {"resumed a stale partial", true, {"grab", "extract", "grab", "extract"}, ""},
      {"fetched fresh", false, {"grab", "extract"}, "16"},
  };
  for (const Case& c : cases) {
    ResetEngine();
    host = FakeHost();
    SetUp();
    Engine().run.SilentMode = true;
    RecordSha(kSha);
    // An archive already present before the call makes the first grab resume it. The grab with
    // resume true in the loop body confirms this.
    if (c.partialBefore) host.fileSystem.files[kArchive] = {};
    MediaAnswer mismatch = Failed("");
    mismatch.hashMismatch = true;
    // Answers are used as grab, mismatching extract, grab, extract. The fresh case uses only the
    // first two and then stops with message 16.
    host.media.answers = {MediaAnswer{}, mismatch, MediaAnswer{}, MediaAnswer{}};
    EXPECT_EQ(Prepare(), std::string(c.error).empty() ? "" : SetupMessage(16)) << c.what;
    EXPECT_EQ(Calls(), c.calls) << c.what;
    if (host.media.grabs.size() == 2) {
      EXPECT_TRUE(host.media.grabs[0].resume) << c.what;
      EXPECT_FALSE(host.media.grabs[1].resume) << c.what << ": the second is from the start";
      EXPECT_TRUE(Stamped()) << c.what;
    }
  }
}

// A silent run whose block cannot be made available ends with the installer's failure code and
// the reason in the log; attended, the user saw the box.
TEST_F(WebMedia, FailedBlockEndsASilentRunWithAFailureCode) {
  struct Case {
    const char* what;
    bool silent;
    // Only the silent case expects ProcessExitCode 1603. The attended case leaves the code at 0.
    int exitCode;
  } cases[] = {
      {"silent", true, 1603},
      {"attended", false, 0},
  };
  for (const Case& c : cases) {
    ResetEngine();
    host = FakeHost();
    SetUp();
    Engine().run.SilentMode = c.silent;
    host.media.answers = {Failed("HTTP 404")};
    // In the attended case the user declines the retry question, so both cases fail.
    host.media.retryAnswers = {false};
    // PrepareWebMediaForRun takes its settings from run.webMedia. It reports failure by returning
    // false and setting endRequested, not by throwing.
    TScriptRun run(host, Engine());
    run.webMedia = settings;
    EXPECT_FALSE(PrepareWebMediaForRun(run, kBlock)) << c.what;
    EXPECT_TRUE(run.endRequested) << c.what;
    EXPECT_EQ(Engine().run.ProcessExitCode, c.exitCode) << c.what;
    // The answer's error text is logged indented by four spaces.
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "    HTTP 404"), host.log.end()) << c.what;
    if (c.silent) {
      // In a silent run, message 14 is the last line logged.
      EXPECT_EQ(host.log.back(), "    " + SetupMessage(14)) << c.what;
    }
  }
}

TEST_F(WebMedia, FailedDownloadByTheAnswers) {
  struct Case {
    const char* what;
    bool silent;
    // This picks the question shown after a failed grab. A system download asks "ask download"
    // with a resume choice, and otherwise "ask proxy" collects proxy details.
    bool systemDownload;
    // Each entry answers one retry question, in order. An empty vector is used in the silent case,
    // where nothing is asked.
    std::vector<bool> retry;  // answers of the questions asked
    std::vector<bool> resumeChoice;
    std::vector<std::string> calls;
    const char* error;
  } cases[] = {
      {"silent: no question", true, true, {}, {}, {"grab"}, "14"},
      {"system: resume again", false, true, {true}, {true}, {"grab", "ask download", "grab", "extract"}, ""},
      {"system: a new copy", false, true, {true}, {false}, {"grab", "ask download", "grab", "extract"}, ""},
      {"system: cancel", false, true, {false}, {}, {"grab", "ask download"}, "14"},
      {"fallback: retry with proxy", false, false, {true}, {}, {"grab", "ask proxy", "grab", "extract"}, ""},
      {"fallback: no", false, false, {false}, {}, {"grab", "ask proxy"}, "14"},
  };
  for (const Case& c : cases) {
    ResetEngine();
    host = FakeHost();
    SetUp();
    Engine().run.SilentMode = c.silent;
    host.media.systemDownload = c.systemDownload;
    host.media.answers = {Failed("HTTP 404")};
    host.media.retryAnswers.assign(c.retry.begin(), c.retry.end());
    host.media.resumeChoices.assign(c.resumeChoice.begin(), c.resumeChoice.end());
    // The four fields are proxy server, port, user and password. They go into the second grab
    // request only in the proxy cases.
    host.media.proxyEntered = {"proxy.test", "8080", "ann", "secret"};
    const std::string error = Prepare();
    EXPECT_EQ(error, std::string(c.error).empty() ? "" : SetupMessage(14)) << c.what;
    EXPECT_EQ(Calls(), c.calls) << c.what;
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "    HTTP 404"), host.log.end()) << c.what;
    if (host.media.grabs.size() == 2) {
      const GrabMediaRequest& again = host.media.grabs[1];
      // The second grab resumes or starts over by the choice made in the question.
      if (c.systemDownload) EXPECT_EQ(again.resume, c.resumeChoice[0]) << c.what;
      if (!c.systemDownload) {
        EXPECT_EQ(again.proxyServer, "proxy.test") << c.what;
        EXPECT_EQ(again.proxyPort, "8080") << c.what;
        EXPECT_EQ(again.proxyUser, "ann") << c.what;
        EXPECT_EQ(again.proxyPassword, "secret") << c.what;
        // The proxy is stored back into settings, so later fetches in the run use it without
        // asking again.
        EXPECT_EQ(settings.proxy.server, "proxy.test") << c.what << ": kept for the run";
      }
    }
  }
}

// A cancel while each thread runs asks it to stop, arms and then disarms its watchdog, and
// ends with the stage's message.
TEST_F(WebMedia, CancelDuringEachStage) {
  struct Case {
    const char* what;
    std::string block;
    int failingStart;  // which thread start (0 first) sees the cancel
    int watchdog;
    int message;
  } cases[] = {
      {"download", kBlock, 0, static_cast<int>(MediaWatchdog::Download), 14},
      {"extraction", kBlock, 1, static_cast<int>(MediaWatchdog::Extraction), 16},
      {"copy", "OFFLINE\\", 0, static_cast<int>(MediaWatchdog::Copy), 12},
  };
  for (const Case& c : cases) {
    ResetEngine();
    host = FakeHost();
    SetUp();
    host.cancel = true;
    // There is one answer per thread start. Giving steps to one answer picks the thread that sees
    // the cancel, and 0 steps on the first lets the download finish before the extraction is
    // cancelled.
    std::deque<MediaAnswer> answers(2);
    answers[c.failingStart].steps = 3;
    if (c.failingStart == 1) answers[0].steps = 0;
    host.media.answers = answers;
    // The message follows the stage: 14 for the download, 16 for extraction and 12 for the OFFLINE
    // copy.
    EXPECT_EQ(Prepare(c.block), SetupMessage(c.message)) << c.what;
    const std::string watchdog = std::to_string(c.watchdog);
    const std::vector<std::string>& calls = Calls();
    // The tail assumes at least three recorded calls, and every cancel case makes them.
    const std::vector<std::string> tail(calls.end() - 3, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"terminate", "watchdog on " + watchdog, "watchdog off " + watchdog}))
        << c.what;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ask extract"), 0) << c.what << ": a cancel asks nothing";
  }
}

TEST_F(WebMedia, WrongPasswordIsTriedTenTimesBeforeTheUserIsAsked) {
  // This is a failure marked wrongPassword. Ten of them in a row, after one successful grab, bring
  // the question.
  MediaAnswer wrong = Failed("The archive cannot be opened: unsupported archive or incorrect password");
  wrong.wrongPassword = true;
  host.media.answers.push_back(MediaAnswer{});
  for (int n = 0; n < 10; ++n) host.media.answers.push_back(wrong);
  host.media.answers.push_back(MediaAnswer{});
  // A false choice extracts the archive already on disk again, so no second "grab" appears in the
  // expected calls.
  host.media.freshCopyChoices = {false};  // extract the existing data again
  EXPECT_EQ(Prepare(), "");
  std::vector<std::string> expected{"grab"};
  for (int n = 0; n < 10; ++n) expected.push_back("extract");
  expected.push_back("ask extract");
  expected.push_back("extract");
  EXPECT_EQ(Calls(), expected);
  EXPECT_TRUE(Stamped());
}

TEST_F(WebMedia, WrongPasswordSilentlyFailsAfterTenAttempts) {
  Engine().run.SilentMode = true;
  MediaAnswer wrong = Failed("wrong");
  wrong.wrongPassword = true;
  host.media.answers.push_back(MediaAnswer{});
  // Twelve failures are queued, but only ten extracts happen. After the tenth the silent run gives
  // up, and the block folder is removed.
  for (int n = 0; n < 12; ++n) host.media.answers.push_back(wrong);
  EXPECT_EQ(Prepare(), SetupMessage(16));
  EXPECT_EQ(host.media.extracts.size(), 10u);
  EXPECT_FALSE(host.fileSystem.FolderExists(kBlockFolder));
}

TEST_F(WebMedia, LocalArchiveFirstThenDownloadedOnceRejected) {
  host.fileSystem.files["C:\\setup\\DATA.7zip"] = {};
  // The local archive fails with "#7". The user then picks a fresh copy, which is grabbed and
  // extracted with the two remaining answers.
  host.media.answers = {Failed("#7"), MediaAnswer{}, MediaAnswer{}};
  host.media.freshCopyChoices = {true};
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"extract", "ask extract", "grab", "extract"}));
  EXPECT_EQ(host.media.extracts[0].archive, "C:\\setup\\DATA.7zip");
  EXPECT_TRUE(host.media.extracts[0].keepArchive);
  EXPECT_EQ(host.media.extracts[1].archive, kArchive);
  // The rejected path is stored in upper case, so it must be looked up in that form.
  EXPECT_GE(Engine().run.RejectedLocalArchives.IndexOf("C:\\SETUP\\DATA.7ZIP"), 0);
  // SFXPATH, when set, is where the local archive is looked for.
  ResetEngine();
  host = FakeHost();
  SetUp();
  // SFXPATH has no trailing backslash, but the archive path is still joined with one.
  Engine().variables.Define("SFXPATH", "D:\\media");
  host.fileSystem.files["D:\\media\\DATA.7zip"] = {};
  EXPECT_EQ(Prepare(), "");
  ASSERT_EQ(host.media.extracts.size(), 1u);
  EXPECT_EQ(host.media.extracts[0].archive, "D:\\media\\DATA.7zip");
}

TEST_F(WebMedia, OfflineBlockIsCopiedFromTheLocalMedia) {
  // The OFFLINE block is copied from this folder instead of being downloaded.
  Engine().paths.LocalDataDir = "C:\\setup\\data\\";
  const std::string stamp = kData + "OFFLINE\\" + kRevision;
  EXPECT_EQ(Prepare("OFFLINE\\"), "");
  ASSERT_EQ(host.media.copies.size(), 1u);
  EXPECT_EQ(host.media.copies[0].sourceDir, "C:\\setup\\data\\");
  EXPECT_EQ(host.media.copies[0].targetDir, kData);
  // The stamp for OFFLINE is written inside its own folder under the data directory.
  EXPECT_EQ(host.fileSystem.files.count(stamp), 1u);
  // A failed copy: the block folder is gone and the error is message 12.
  ResetEngine();
  host = FakeHost();
  SetUp();
  host.media.answers = {Failed("disk full")};
  EXPECT_EQ(Prepare("OFFLINE\\"), SetupMessage(12));
  // A failed copy removes the partly filled OFFLINE folder and writes no stamp.
  EXPECT_FALSE(host.fileSystem.FolderExists("C:\\data\\OFFLINE"));
  EXPECT_EQ(host.fileSystem.files.count(stamp), 0u);
}

TEST_F(WebMedia, MediaModeTwoMovesEarlierBlocksIntoTheNewDataFolder) {
  Engine().script.MediaMode = Media::Web;
  // The two probed folders act as the all-users root and the per-user root, and ALLUSERS chooses
  // between them.
  host.probes.folders[0x23] = "C:\\ProgramData";  // all users
  host.probes.folders[0x1C] = "C:\\Users\\ann\\AppData\\Local";
  Engine().variables.Define("ALLUSERS", "FALSE");
  // A stamp is already present under the per-user root, so this first call fetches nothing and
  // only settles the folders.
  host.fileSystem.files["C:\\Users\\ann\\AppData\\Local\\" + kRevision + "\\" + kBlock + kRevision] = {};
  host.fileSystem.folders.insert("C:\\Users\\ann\\AppData\\Local\\" + kRevision + "\\DATA");
  EXPECT_EQ(Prepare(), "");
  const std::string perUser = "C:\\Users\\ann\\AppData\\Local\\" + kRevision + "\\";
  // The data, media root and last data folders all become the chosen root plus the revision
  // folder.
  EXPECT_EQ(Engine().paths.SetupDataDir, perUser);
  EXPECT_EQ(Engine().paths.MediaRootDir, perUser);
  EXPECT_EQ(Engine().paths.LastDataDir, perUser);
  // ALLUSERS changed: the blocks placed so far move over, the last found first.
  Engine().variables.Define("ALLUSERS", "TRUE");
  // The fake lists DATA before OFFLINE. The moves come in reverse order, so OFFLINE moves first.
  host.media.subfolders = {"DATA", "OFFLINE"};
  host.fileSystem.files["C:\\ProgramData\\" + kRevision + "\\" + kBlock + kRevision] = {};
  host.fileSystem.folders.insert("C:\\ProgramData\\" + kRevision + "\\DATA");
  EXPECT_EQ(Prepare(), "");
  const std::string allUsers = "C:\\ProgramData\\" + kRevision + "\\";
  EXPECT_EQ(Calls(), (std::vector<std::string>{"move " + perUser + "OFFLINE -> " + allUsers + "OFFLINE",
                                               "move " + perUser + "DATA -> " + allUsers + "DATA"}));
  EXPECT_EQ(Engine().paths.LastDataDir, allUsers);
}

TEST_F(WebMedia, BlockNamesOutsideTheDataFolderAreRefused) {
  // The refused names are a parent reference, a nested path, a name without its trailing
  // backslash, a drive root and a lone backslash. Calls is never reset, so each check covers all
  // earlier names too.
  for (const char* block : {"..\\", "a\\b\\", "DATA", "C:\\", "\\"}) {
    EXPECT_NE(Prepare(block), "") << block;
    EXPECT_TRUE(Calls().empty()) << block;
  }
}

TEST(WebMediaPasswords, UnscrambleAndLookUp) {
  // "ab": the hex pairs low digit first ("1626"), each character xor its position.
  EXPECT_EQ(UnscramblePassword("1705"), "ab");
  EXPECT_EQ(UnscramblePassword(""), "");
  ResetEngine();
  // Entries are name then scrambled password, in pairs. The lookup matches names ignoring case, so
  // "data" finds "DATA".
  for (const char* entry : {"DATA", "1705", "offline", "4"}) Engine().script.WebMediaPasswords.Add(entry);
  EXPECT_EQ(FindWebMediaPassword(Engine().script, "data"), "1705");
  EXPECT_EQ(FindWebMediaPassword(Engine().script, "1705"), "") << "only names are matched";
  EXPECT_EQ(FindWebMediaPassword(Engine().script, "OTHER"), "");
  // This is a plain TEST with no fixture, so the engine is reset by hand to keep the password list
  // out of later tests.
  ResetEngine();
}

TEST_F(WebMedia, WebMediaBlockStatementSetsTheNextFetch) {
  // This sets up the same name/password pairs as the lookup test, with a different value stored
  // for "offline".
  for (const char* entry : {"DATA", "1705", "offline", "1735"}) Engine().script.WebMediaPasswords.Add(entry);
  Engine().variables.Define("HOST", "example.test");
  // $HOST$ is expanded and $NEWLINE$ splits the field into separate URLs.
  LoadScript({"Web Media Block|DATA|http://$HOST$/a.7zip$NEWLINE$https://$HOST$/b.7zip"});
  TScriptRun run(host, Engine());
  run.i = 1;
  run.command = "Web Media Block";
  Engine().paths.SetupDataDir = kData;
  DispatchStatement(run);
  EXPECT_EQ(run.webMedia.urls, (std::vector<std::string>{"http://example.test/a.7zip", "https://example.test/b.7zip"}));
  // The archive path is the data folder, then the block name, then ".7zip".
  EXPECT_EQ(run.webMedia.archivePath, kData + "DATA.7zip");
  EXPECT_EQ(run.webMedia.password, "ab");
  // No password stored for the name: the one stored for "offline".
  LoadScript({"Web Media Block|OTHER|http://x/o.7zip"});
  DispatchStatement(run);
  // OTHER has no entry, so the password stored for "offline" is used.
  EXPECT_EQ(run.webMedia.password, "aa");
  // Blanks and tabs around a URL, also after a line break, are no part of it: the scheme
  // test sees "http://".
  LoadScript({"Web Media Block|DATA| http://$HOST$/a.7zip$NEWLINE$\thttps://$HOST$/b.7zip \t$NEWLINE$ "});
  DispatchStatement(run);
  EXPECT_EQ(run.webMedia.urls, (std::vector<std::string>{"http://example.test/a.7zip", "https://example.test/b.7zip"}));
}

// The name becomes a file name in the data folder: one that leaves it is refused before
// anything is set.
TEST_F(WebMedia, WebMediaBlockStatementRefusesNamesOutsideTheDataFolder) {
  TScriptRun run(host, Engine());
  run.i = 1;
  run.command = "Web Media Block";
  // The refused names include the empty name, a drive-relative "C:x" and ".." with a trailing
  // blank. After each one archivePath stays empty.
  for (const char* name : {"..\\x", "..", "a\\b", "C:x", ".. ", ""}) {
    LoadScript({std::string("Web Media Block|") + name + "|http://x/o.7zip"});
    EXPECT_THROW(DispatchStatement(run), Exception) << name;
    EXPECT_EQ(run.webMedia.archivePath, "") << name;
  }
}

TEST_F(WebMedia, Extract7ZipArchiveReportsThroughItsVariable) {
  MediaAnswer failed = Failed("#1003");
  // The first extract succeeds and the second fails with "#1003".
  host.media.answers = {MediaAnswer{}, failed};
  // The argument order is archive, target folder, result variable, password and two TRUE/FALSE
  // flags. These flags map to overwriteAll and flag in the request.
  Run({"Set Variable|$SRC$|C:\\in", "Extract 7Zip Archive|$SRC$\\a.zip|C:\\out|result|secret|TRUE|FALSE",
       "Extract 7Zip Archive|$SRC$\\b.zip|C:\\out|result2||FALSE|TRUE"});
  // If the count is wrong, the first message box shown is printed to help explain why.
  ASSERT_EQ(host.media.directExtracts.size(), 2u) << (host.boxes.empty() ? "" : host.boxes[0]);
  const DirectExtractRequest& first = host.media.directExtracts[0];
  EXPECT_EQ(first.archive, "C:\\in\\a.zip");
  EXPECT_EQ(first.targetDir, "C:\\out");
  EXPECT_EQ(first.password, "secret");
  EXPECT_TRUE(first.overwriteAll);
  EXPECT_FALSE(first.flag);
  EXPECT_TRUE(host.media.directExtracts[1].flag);
  // The variable names given in lower case are read back in upper case. Success stores "SUCCESS",
  // and a failure stores its error text.
  EXPECT_EQ(GetVariable(Engine(), "RESULT"), "SUCCESS");
  EXPECT_EQ(GetVariable(Engine(), "RESULT2"), "#1003");
  EXPECT_FALSE(host.busy);
}

}  // namespace
}  // namespace pkw::test
