// The web media driver's checks and failures: the archive against its recorded SHA-256 and
// size, retried or given up by the user's (or the silent run's) answer, cancelled in each stage,
// and the block's password: stored scrambled, and a wrong one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "messages/messages.h"
#include "script/script_run.h"
#include "web_media_fixture.h"

namespace pkw::test {
namespace {

// What the archive is checked against, by where it came from and what the builder recorded.
TEST_F(WebMedia, ArchiveHashRequiredOverPlainHttp) {
  struct Case {
    const char* what;
    const char* url;  // '' : a local archive beside the setup
    bool recorded;
    bool extracted;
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
    ResetEngine(engine);
    host = FakeHost();
    SetUp();
    engine.run.SilentMode = true;
    if (c.recorded) RecordSha(std::string(kSha.begin(), kSha.end()));
    const bool local = std::string(c.url).empty();
    if (local) host.fileSystem.files["C:\\setup\\DATA.7zip"] = {};
    MediaAnswer grab;
    grab.fetchedUrl = c.url;
    host.media.answers = {grab};
    host.fileSystem.files[kArchive] = {};
    const std::string error = Prepare();
    EXPECT_EQ(host.media.grabs.size(), local ? 0u : 1u) << c.what;
    ASSERT_EQ(host.media.extracts.size(), c.extracted ? 1u : 0u) << c.what;
    if (c.extracted) {
      EXPECT_EQ(host.media.extracts[0].sha256, std::string(c.shaPassed) == "sha" ? kSha : "") << c.what;
      EXPECT_EQ(host.media.extracts[0].keepArchive, local) << c.what;
      EXPECT_EQ(error, "") << c.what;
    } else {
      EXPECT_EQ(error, engine.messages.Text(16)) << c.what;
      EXPECT_EQ(host.fileSystem.files.count(kArchive), 0u) << c.what << ": the unchecked download is deleted";
      EXPECT_FALSE(Stamped()) << c.what;
      ASSERT_FALSE(host.log.empty());
      EXPECT_NE(host.log.back().find("SHA-256"), std::string::npos) << c.what;
    }
  }
}

TEST_F(WebMedia, HashMismatchFailsLikeADamagedArchive) {
  RecordSha(kSha);
  MediaAnswer mismatch = Failed("");
  mismatch.hashMismatch = true;
  // Silent: an error at once, with the reason in the log and the block folder gone.
  engine.run.SilentMode = true;
  host.media.answers = {MediaAnswer{}, mismatch};
  EXPECT_EQ(Prepare(), engine.messages.Text(16));
  EXPECT_FALSE(host.fileSystem.FolderExists(kBlockFolder));
  ASSERT_FALSE(host.log.empty());
  EXPECT_NE(host.log.back().find("does not match its recorded SHA-256"), std::string::npos);
  EXPECT_EQ(host.media.extracts.size(), 1u) << "never retried silently";
  // Asked: a fresh copy downloads again, not resuming.
  engine.run.SilentMode = false;
  host.media = FakeMedia();
  host.media.answers = {MediaAnswer{}, mismatch, MediaAnswer{}, MediaAnswer{}};
  host.fileSystem.files[kArchive] = {};
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"grab", "extract", "ask extract", "grab", "extract"}));
  EXPECT_FALSE(host.media.grabs[1].resume);
  EXPECT_TRUE(Stamped());
}

// The builder's recorded size bounds the download; a silent run also bounds its time.
TEST_F(WebMedia, DownloadIsBoundedByTheRecordedSizeAndSilentlyInTime) {
  struct Case {
    const char* what;
    const char* recorded;  // nullptr: none
    bool silent;
    uint64_t maxSize;
    bool timeLimited;
  } cases[] = {
      {"recorded, attended", "123456", false, 123456, false},
      {"recorded, silent", "123456", true, 123456, true},
      {"none recorded", nullptr, true, 0, true},
      {"not a size", "12x", false, 0, false},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    SetUp();
    engine.run.SilentMode = c.silent;
    if (c.recorded) {
      engine.script.CompilerVariables.Add(BlockSizeVariableName(kBlock));
      engine.script.CompilerVariables.Add(c.recorded);
    }
    EXPECT_EQ(Prepare(), "") << c.what;
    ASSERT_EQ(host.media.grabs.size(), 1u) << c.what;
    EXPECT_EQ(host.media.grabs[0].maxSize, c.maxSize) << c.what;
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
    ResetEngine(engine);
    host = FakeHost();
    SetUp();
    engine.run.SilentMode = true;
    RecordSha(kSha);
    if (c.partialBefore) host.fileSystem.files[kArchive] = {};
    MediaAnswer mismatch = Failed("");
    mismatch.hashMismatch = true;
    host.media.answers = {MediaAnswer{}, mismatch, MediaAnswer{}, MediaAnswer{}};
    EXPECT_EQ(Prepare(), std::string(c.error).empty() ? "" : engine.messages.Text(16)) << c.what;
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
    int exitCode;
  } cases[] = {
      {"silent", true, 1603},
      {"attended", false, 0},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    SetUp();
    engine.run.SilentMode = c.silent;
    host.media.answers = {Failed("HTTP 404")};
    host.media.retryAnswers = {false};
    TScriptRun run(host, engine);
    run.webMedia = settings;
    EXPECT_FALSE(PrepareWebMediaForRun(run, kBlock)) << c.what;
    EXPECT_TRUE(run.endRequested) << c.what;
    EXPECT_EQ(engine.run.ProcessExitCode, c.exitCode) << c.what;
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "    HTTP 404"), host.log.end()) << c.what;
    if (c.silent) {
      EXPECT_EQ(host.log.back(), "    " + engine.messages.Text(14)) << c.what;
    }
  }
}

TEST_F(WebMedia, FailedDownloadByTheAnswers) {
  struct Case {
    const char* what;
    bool silent;
    bool systemDownload;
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
    ResetEngine(engine);
    host = FakeHost();
    SetUp();
    engine.run.SilentMode = c.silent;
    host.media.systemDownload = c.systemDownload;
    host.media.answers = {Failed("HTTP 404")};
    host.media.retryAnswers.assign(c.retry.begin(), c.retry.end());
    host.media.resumeChoices.assign(c.resumeChoice.begin(), c.resumeChoice.end());
    host.media.proxyEntered = {"proxy.test", "8080", "ann", "secret"};
    const std::string error = Prepare();
    EXPECT_EQ(error, std::string(c.error).empty() ? "" : engine.messages.Text(14)) << c.what;
    EXPECT_EQ(Calls(), c.calls) << c.what;
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "    HTTP 404"), host.log.end()) << c.what;
    if (host.media.grabs.size() == 2) {
      const GrabMediaRequest& again = host.media.grabs[1];
      if (c.systemDownload) EXPECT_EQ(again.resume, c.resumeChoice[0]) << c.what;
      if (!c.systemDownload) {
        EXPECT_EQ(again.proxyServer, "proxy.test") << c.what;
        EXPECT_EQ(again.proxyPort, "8080") << c.what;
        EXPECT_EQ(again.proxyUser, "ann") << c.what;
        EXPECT_EQ(again.proxyPassword, "secret") << c.what;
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
    ResetEngine(engine);
    host = FakeHost();
    SetUp();
    host.cancel = true;
    std::deque<MediaAnswer> answers(2);
    answers[c.failingStart].steps = 3;
    if (c.failingStart == 1) answers[0].steps = 0;
    host.media.answers = answers;
    EXPECT_EQ(Prepare(c.block), engine.messages.Text(c.message)) << c.what;
    const std::string watchdog = std::to_string(c.watchdog);
    const std::vector<std::string>& calls = Calls();
    const std::vector<std::string> tail(calls.end() - 3, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"terminate", "watchdog on " + watchdog, "watchdog off " + watchdog}))
        << c.what;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ask extract"), 0) << c.what << ": a cancel asks nothing";
  }
}

TEST_F(WebMedia, WrongPasswordIsTriedTenTimesBeforeTheUserIsAsked) {
  MediaAnswer wrong = Failed("The archive cannot be opened: unsupported archive or incorrect password");
  wrong.wrongPassword = true;
  host.media.answers.push_back(MediaAnswer{});
  for (int n = 0; n < 10; ++n) host.media.answers.push_back(wrong);
  host.media.answers.push_back(MediaAnswer{});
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
  engine.run.SilentMode = true;
  MediaAnswer wrong = Failed("wrong");
  wrong.wrongPassword = true;
  host.media.answers.push_back(MediaAnswer{});
  for (int n = 0; n < 12; ++n) host.media.answers.push_back(wrong);
  EXPECT_EQ(Prepare(), engine.messages.Text(16));
  EXPECT_EQ(host.media.extracts.size(), 10u);
  EXPECT_FALSE(host.fileSystem.FolderExists(kBlockFolder));
}

using WebMediaPasswords = EngineTest;

TEST_F(WebMediaPasswords, UnscrambleAndLookUp) {
  // "ab": the hex pairs low digit first ("1626"), each character xor its position.
  EXPECT_EQ(UnscramblePassword("1705"), "ab");
  EXPECT_EQ(UnscramblePassword(""), "");
  ResetEngine(engine);
  for (const char* entry : {"DATA", "1705", "offline", "4"}) engine.script.WebMediaPasswords.Add(entry);
  EXPECT_EQ(FindWebMediaPassword(engine.script, "data"), "1705");
  EXPECT_EQ(FindWebMediaPassword(engine.script, "1705"), "") << "only names are matched";
  EXPECT_EQ(FindWebMediaPassword(engine.script, "OTHER"), "");
  ResetEngine(engine);
}

}  // namespace
}  // namespace pkw::test
