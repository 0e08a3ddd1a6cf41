// Both download clients under Wine against the loopback servers of web_server.py, which runs
// this program with their ports in PKW_WEB_HTTP and PKW_WEB_HTTPS. Every case runs through the
// system client (urlmon) and through the fallback client (WinINet) alike.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "web/downloads_win.h"
#include "web/http_client_win.h"

using namespace pkw;

namespace {

// The bytes web_server.py serves for a body of n bytes.
std::string Body(size_t n) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 31 + (i >> 8) + (i >> 16)) & 0xFF);
  return data;
}

std::string Port(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HttpUrl(const std::string& path) { return "http://127.0.0.1:" + Port("PKW_WEB_HTTP") + path; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// What the server logged for the requests whose path held key, one "METHOD RANGE AGENT" a line.
std::vector<std::string> ServerLog(const std::string& key) {
  const std::string file = std::string(std::getenv("TEMP") ? std::getenv("TEMP") : ".") + "\\pkw-web-log.txt";
  std::vector<std::string> lines;
  if (!HttpClientDownload({HttpUrl("/log/" + key), file}, {}, MessageState()).Fetched()) return {"<log not fetched>"};
  std::string text = ReadAll(file);
  DeleteFileA(file.c_str());
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start) lines.push_back(text.substr(start, end - start));
  return lines;
}

struct Report {
  int percent;
  std::string text;
};

struct Client {
  const char* name;
  WebDownloads::Clients clients;
};

class Download : public ::testing::TestWithParam<Client> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Port("PKW_WEB_HTTP").empty()) << "run through web_server.py";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::string(temp) + "pkw-web-" + GetParam().name + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : folder_)
      if (c == '/') c = '-';
    target = folder_ + "\\sub\\media.bin";
    DeleteFileA(target.c_str());
  }
  void TearDown() override {
    DeleteFileA(target.c_str());
    RemoveDirectoryA((folder_ + "\\sub").c_str());
    RemoveDirectoryA(folder_.c_str());
  }

  // A key unique to this test and client, for the server's per-key behaviour and log.
  std::string Key(const std::string& what) const { return std::string(GetParam().name) + "-" + what; }
  bool System() const { return GetParam().clients == WebDownloads::Clients::SystemFirst; }

  // cancelWhileTransferring: the first report of data arriving (or, from urlmon under Wine,
  // which reports no data in between, of its end) answers cancel.
  DownloadOutcome Fetch(const std::string& url, bool resume = false, bool cancelWhileTransferring = false) {
    DownloadRequest request;
    request.url = url;
    request.fileName = target;
    request.resume = resume;
    return downloads.DownloadFile(request, [&](int percent, std::string_view text) {
      reports.push_back({percent, std::string(text)});
      const bool transferring =
          text.find("bytes received") != std::string_view::npos || text.rfind("Finishing data transfer", 0) == 0;
      return !(cancelWhileTransferring && transferring);
    });
  }

  const MessageState messages;
  WebDownloads downloads{messages, GetParam().clients};
  std::vector<Report> reports;
  std::string target;
  std::string folder_;
};

TEST_P(Download, FetchesTheFileWithProgress) {
  constexpr size_t kSize = 3000000;
  const DownloadOutcome out = Fetch(HttpUrl("/file/" + std::to_string(kSize) + "/" + Key("ok") + "/media.bin"));
  ASSERT_TRUE(out.Fetched()) << out.error;
  EXPECT_TRUE(ReadAll(target) == Body(kSize));
  ASSERT_FALSE(reports.empty());
  // Once data arrives the size is known: the bar only moves forward, and ends full. (Before,
  // urlmon's reports without a size count up from 1.)
  int last = 0;
  bool data = false;
  for (const Report& r : reports) {
    EXPECT_LE(r.percent, 100) << r.text;
    data |= r.text.find("bytes received") != std::string::npos || r.text.rfind("Beginning data transfer", 0) == 0;
    if (!data) continue;
    EXPECT_GE(r.percent, last) << r.text;
    last = r.percent;
  }
  EXPECT_TRUE(data);
  EXPECT_EQ(reports.back().percent, 100) << reports.back().text;
  if (!System()) {
    EXPECT_EQ(reports.back().text, "3,000,000 bytes received, 100% complete");
  }
  // Which client did the work: the fallback asks for the size with HEAD and names itself.
  const std::vector<std::string> log = ServerLog(Key("ok"));
  ASSERT_FALSE(log.empty());
  if (System()) {
    // urlmon fetches the body; the fallback client's HEAD before it only asks where the URL leads.
    bool systemGet = false;
    for (const std::string& line : log)
      systemGet |= line.rfind("GET - ", 0) == 0 && line != "GET - Mozilla/3.0 (compatible)";
    EXPECT_TRUE(systemGet) << ::testing::PrintToString(log);
    EXPECT_FALSE(downloads.CacheFileName().empty());
  } else {
    EXPECT_EQ(log.front(), "HEAD - Mozilla/3.0 (compatible)");
  }
}

TEST_P(Download, CancelRemovesTheFileAndTheCacheCopy) {
  const DownloadOutcome out = Fetch(HttpUrl("/file/2000000/" + Key("cancel") + "/media.bin"), false, true);
  EXPECT_EQ(out.result, DownloadResult::Cancelled) << out.error;
  EXPECT_FALSE(Exists(target));
  // The system client names its cache copy before the data ends; it must be gone too.
  std::string cacheFile;
  for (const Report& r : reports) {
    const std::string cacheLine = "Saving download information ";
    if (r.text.rfind(cacheLine, 0) == 0) cacheFile = r.text.substr(cacheLine.size());
  }
  if (System()) {
    ASSERT_FALSE(cacheFile.empty());
    EXPECT_FALSE(Exists(cacheFile)) << cacheFile;
  }
}

TEST_P(Download, AnErrorStatusFailsWithTheStatusInTheText) {
  for (const char* status : {"404", "500"}) {
    const DownloadOutcome out = Fetch(HttpUrl(std::string("/status/") + status + "/" + Key("status") + "/media.bin"));
    EXPECT_EQ(out.result, DownloadResult::Failed) << status;
    EXPECT_NE(out.error.find(std::string("HTTP status ") + status), std::string::npos) << out.error;
    EXPECT_NE(ReadAll(target), "status page") << status;
  }
}

TEST_P(Download, ADroppedConnectionFailsAndTheNextTryCompletesTheFile) {
  constexpr size_t kSize = 400000;
  const std::string url = HttpUrl("/drop/" + Key("resume") + "/" + std::to_string(kSize) + "/media.bin");
  const DownloadOutcome broken = Fetch(url, true);
  EXPECT_EQ(broken.result, DownloadResult::Failed);
  const DownloadOutcome resumed = Fetch(url, true);
  ASSERT_TRUE(resumed.Fetched()) << resumed.error;
  EXPECT_TRUE(ReadAll(target) == Body(kSize));
  if (!System()) {
    // The partial half stayed, and the second GET asked for its rest, 2048 bytes early.
    const std::vector<std::string> log = ServerLog(Key("resume"));
    bool ranged = false;
    for (const std::string& line : log)
      ranged |= line.rfind("GET bytes=" + std::to_string(kSize / 2 - 2048) + "- ", 0) == 0;
    EXPECT_TRUE(ranged) << ::testing::PrintToString(log);
  }
}

TEST_P(Download, AServerThatIgnoresRangeGetsTheFileWrittenFromItsStart) {
  constexpr size_t kSize = 50000;
  CreateDirectoryA(folder_.c_str(), nullptr);
  CreateDirectoryA((folder_ + "\\sub").c_str(), nullptr);
  WriteAll(target, std::string(10000, 'x'));
  const DownloadOutcome out =
      Fetch(HttpUrl("/norange/" + std::to_string(kSize) + "/" + Key("norange") + "/media.bin"), true);
  ASSERT_TRUE(out.Fetched()) << out.error;
  EXPECT_EQ(ReadAll(target).size(), kSize);
  EXPECT_TRUE(ReadAll(target) == Body(kSize));
  if (!System()) {
    const std::vector<std::string> log = ServerLog(Key("norange"));
    bool ranged = false;
    for (const std::string& line : log) ranged |= line.rfind("GET bytes=7952- ", 0) == 0;
    EXPECT_TRUE(ranged) << ::testing::PrintToString(log);
  }
}

TEST_P(Download, AResponseWithoutLengthCyclesThePercentage) {
  const DownloadOutcome out = Fetch(HttpUrl("/nolength/1000000/" + Key("nolength") + "/media.bin"));
  ASSERT_TRUE(out.Fetched()) << out.error;
  EXPECT_TRUE(ReadAll(target) == Body(1000000));
  for (const Report& r : reports) {
    if (r.text.find("bytes received") != std::string::npos) {
      EXPECT_EQ(r.text.find('%'), std::string::npos) << r.text;
    }
  }
}

TEST_P(Download, CredentialsInTheUrlAreUsedAndTakenOutOfIt) {
  // Measured: Wine's urlmon answers a 401 without asking the callback's IAuthenticate.
  if (System()) GTEST_SKIP() << "urlmon under Wine does not authenticate";
  const std::string port = Port("PKW_WEB_HTTP");
  const DownloadOutcome out = Fetch("http://ann:s3cret@127.0.0.1:" + port + "/auth/5000/" + Key("auth") + "/media.bin");
  ASSERT_TRUE(out.Fetched()) << out.error;
  EXPECT_TRUE(ReadAll(target) == Body(5000));
}

TEST_P(Download, ASelfSignedCertificateIsRefused) {
  const std::string url = "https://127.0.0.1:" + Port("PKW_WEB_HTTPS") + "/file/1000/" + Key("tls") + "/media.bin";
  const DownloadOutcome out = Fetch(url);
  EXPECT_EQ(out.result, DownloadResult::Failed);
  std::cout << "  [" << GetParam().name << "] self-signed: " << out.error << "\n";
  EXPECT_FALSE(ReadAll(target) == Body(1000));
  // No request got through the handshake.
  EXPECT_TRUE(ServerLog("tls:").empty()) << ::testing::PrintToString(ServerLog("tls:"));
}

// Redirects are followed to a bound, and the URL the body came from is reported.
TEST_P(Download, RedirectsAreCountedAndTheFinalUrlReported) {
  const std::string file = "/file/5000/" + Key("hop") + "/media.bin";
  const DownloadOutcome hopped = Fetch(HttpUrl("/hop/2" + file));
  ASSERT_TRUE(hopped.Fetched()) << hopped.error;
  EXPECT_TRUE(ReadAll(target) == Body(5000));
  EXPECT_EQ(hopped.finalUrl, HttpUrl(file));

  const DownloadOutcome looped = Fetch(HttpUrl("/loop/" + Key("loop") + "/media.bin"));
  EXPECT_EQ(looped.result, DownloadResult::Failed);
  EXPECT_NE(looped.error.find("redirected more than 10 times"), std::string::npos) << looped.error;
  // Each hop is at most a HEAD and a GET; a loop left alone runs to thousands.
  EXPECT_LE(ServerLog(Key("loop")).size(), 2u * (kMaxRedirects + 2));
}

// A server that never ends its body, or hardly sends it, is stopped by the request's bounds,
// and what it sent is not kept (neither the file nor the system client's cache copy).
TEST_P(Download, EndlessAndDrippingServersAreBounded) {
  struct Case {
    const char* what;
    std::string path;
    uint64_t maxSize;
    unsigned stallSeconds;
    unsigned timeLimitSeconds;
    const char* error;
  } cases[] = {
      {"endless body past the size", "/endless/" + Key("endless") + "/media.bin", 2000000, 0, 0, "more than the"},
      {"announced size past the bound", "/file/3000000/" + Key("announced") + "/media.bin", 1000000, 0, 0,
       "more than the 1,000,000"},
      {"a drip stalls", "/drip/" + Key("drip") + "/media.bin", 0, 2, 0, "stalled"},
      {"the time limit", "/drip/" + Key("limit") + "/media.bin", 0, 0, 3, "took more than 3 seconds"},
  };
  for (const Case& c : cases) {
    reports.clear();
    DownloadRequest request;
    request.url = HttpUrl(c.path);
    request.fileName = target;
    request.resume = false;
    request.maxSize = c.maxSize;
    request.stallSeconds = c.stallSeconds;
    request.timeLimitSeconds = c.timeLimitSeconds;
    std::string cacheFile;
    const DownloadOutcome out = downloads.DownloadFile(request, [&](int, std::string_view text) {
      const std::string cacheLine = "Saving download information ";
      if (text.rfind(cacheLine, 0) == 0) cacheFile = std::string(text.substr(cacheLine.size()));
      return true;
    });
    EXPECT_EQ(out.result, DownloadResult::Failed) << c.what;
    EXPECT_NE(out.error.find(c.error), std::string::npos) << c.what << ": " << out.error;
    EXPECT_FALSE(Exists(target)) << c.what;
    if (!cacheFile.empty()) {
      EXPECT_FALSE(Exists(cacheFile)) << c.what << ": " << cacheFile;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, Download,
                         ::testing::Values(Client{"system", WebDownloads::Clients::SystemFirst},
                                           Client{"fallback", WebDownloads::Clients::FallbackOnly}),
                         [](const ::testing::TestParamInfo<Client>& info) { return std::string(info.param.name); });

}  // namespace
