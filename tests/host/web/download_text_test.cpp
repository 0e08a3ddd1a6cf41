/*
 * Tests the helpers that turn download state into text and numbers. Credentials are split out of
 * http and https URLs. A resume offset and the start of a Content-Range header are worked out. A
 * progress percentage is computed with or without a known size, and the status and error texts are
 * built. A transfer is stopped by its size, stall and time bounds. Each test feeds fixed inputs,
 * mostly as tables, and compares with the exact expected results.
 */
#include "web/download_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/messages.h"

using namespace pkw;

namespace {

// Only http and https lose their user information, in any letter case. The password runs from the
// first ':' to the '@' before the host, so "s3cr:t" keeps its colon and the '@' in the path stays.
// The URL is rewritten in place, which is why each row copies it first.
TEST(DownloadText, SplitUrlCredentials) {
  struct Row {
    const char* what;
    const char* url;
    const char* left;
    const char* user;
    const char* password;
  };
  const std::vector<Row> rows = {
      {"user and password", "http://ann:s3cr:t@host/a@b", "http://host/a@b", "ann", "s3cr:t"},
      {"scheme in any case", "HTTPS://bob@host:8443/f", "HTTPS://host:8443/f", "bob", ""},
      {"no user information", "http://host/path", "http://host/path", "", ""},
      {"other scheme untouched", "ftp://ann:pw@host/f", "ftp://ann:pw@host/f", "", ""},
  };
  for (const Row& r : rows) {
    std::string url = r.url;
    const UrlCredentials c = SplitUrlCredentials(url);
    EXPECT_EQ(url, r.left) << r.what;
    EXPECT_EQ(c.user, r.user) << r.what;
    EXPECT_EQ(c.password, r.password) << r.what;
  }
}

// The offset backs off 2048 bytes from the end: 10000 - 2048 = 7952 and 2049 - 2048 = 1. A file of
// 2048 bytes or fewer starts again from 0, and so does any call whose first argument is false.
TEST(DownloadText, ResumeBacksOffFromTheEndOfALargeEnoughPartialFile) {
  EXPECT_EQ(ResumeOffset(true, 10000), 7952u);
  EXPECT_EQ(ResumeOffset(true, 2049), 1u);
  EXPECT_EQ(ResumeOffset(true, 2048), 0u);
  EXPECT_EQ(ResumeOffset(false, 10000), 0u);
}

TEST(DownloadText, ContentRangeStart) {
  EXPECT_EQ(ContentRangeStart("bytes 7952-9999/10000"), 7952u);
  EXPECT_EQ(ContentRangeStart("bytes 0-9/*"), 0u);
  // These inputs are rejected: an empty header, no start, a unit other than bytes, an end before
  // the start, and a start that is not a number.
  for (const char* bad : {"", "bytes */10000", "items 1-2/3", "bytes 9-1/10", "bytes x-9/10"})
    EXPECT_FALSE(ContentRangeStart(bad).has_value()) << bad;
}

// With a size, the value is received * 100 / total + 1, capped at 100: 500 of 1000 gives 51, 999
// gives 100.
TEST(DownloadText, PercentOfAKnownSizeStartsAboveZeroAndStopsAtAHundred) {
  ProgressPercent p;
  EXPECT_EQ(p.Next(0, 1000), 1);
  EXPECT_EQ(p.Next(500, 1000), 51);
  EXPECT_EQ(p.Next(999, 1000), 100);
  EXPECT_EQ(p.Next(1000, 1000), 100);
  EXPECT_EQ(p.Next(5000, 1000), 100);  // a server that sends more than it announced
}

// With no size, the value runs from 1 up to 100 on successive calls and then wraps to 0, whatever
// bytes are reported.
TEST(DownloadText, PercentWithoutASizeCyclesThroughZero) {
  ProgressPercent p;
  std::vector<int> seen;
  for (int i = 0; i < 103; ++i) seen.push_back(p.Next(static_cast<uint64_t>(i) * 4096, 0));
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[99], 100);
  EXPECT_EQ(seen[100], 0);
  EXPECT_EQ(seen[102], 2);
}

TEST(DownloadText, ReportTexts) {
  const MessageState messages;
  struct Row {
    const char* what;
    std::string text;
    const char* expected;
  };
  // Sizes are printed with thousands separators. States 0 and unknown states show the report's own
  // text, state 5 shows the byte count, and the others put the report's text after their fixed
  // wording.
  const std::vector<Row> rows = {
      {"bytes with a known size", BytesReceivedText(messages, 1234567, 2000000, 62),
       "1,234,567 bytes received, 62% complete"},
      {"bytes without a size", BytesReceivedText(messages, 4096, 0, 7), "4,096 bytes received"},
      {"bind state with its text", BindStatusText(messages, 2, "127.0.0.1", 0, 0, 1), "Connecting to 127.0.0.1"},
      {"bind state without a text", BindStatusText(messages, 1, "", 0, 0, 1), "Locating resource"},
      {"state 0 shows the report's text", BindStatusText(messages, 0, "what urlmon said", 0, 0, 1), "what urlmon said"},
      {"unknown state counts as 0", BindStatusText(messages, 77, "x", 0, 0, 1), "x"},
      {"transferring shows the bytes", BindStatusText(messages, 5, "http://h/f", 3000, 6000, 51),
       "3,000 bytes received, 51% complete"},
      {"cache file name", BindStatusText(messages, 14, "C:\\cache\\f", 0, 0, 1),
       "Saving download information C:\\cache\\f"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.text, r.expected) << r.what;
}

TEST(DownloadText, HttpStatusErrorNamesTheStatus) {
  EXPECT_EQ(HttpStatusError(404, "Not Found"), "The server answered HTTP status 404 Not Found");
  EXPECT_EQ(HttpStatusError(500, ""), "The server answered HTTP status 500");
}

// A transfer is stopped past its size, its time limit, or when a window of the stall time
// brings too little; each row a sequence of (bytes so far, clock) reports.
TEST(DownloadText, TransferBoundsStopWhatNeverEnds) {
  struct Step {
    uint64_t received;
    uint64_t nowMs;
  };
  struct Row {
    const char* what;
    uint64_t maxSize;
    unsigned stallSeconds;
    unsigned limitSeconds;
    std::vector<Step> steps;
    const char* stoppedWith;  // '' : never stopped
  };
  // Steady progress brings 5000 bytes a second, above 4096 per 2 seconds. In the burst row, the
  // 9000 early bytes do not save the later windows. The time limit already stops on the report at
  // 3000 ms.
  const std::vector<Row> rows = {
      {"within the size", 1000, 0, 0, {{500, 10}, {1000, 20}}, ""},
      {"past the size", 1000, 0, 0, {{500, 10}, {1001, 20}}, "The server sent more than the 1,000 bytes expected"},
      {"no size bound", 0, 0, 0, {{uint64_t{1} << 40, 10}}, ""},
      {"steady progress", 0, 2, 0, {{5000, 1000}, {10000, 2000}, {15000, 4000}, {20000, 6000}}, ""},
      {"a drip stalls",
       0,
       2,
       0,
       {{1, 1000}, {2, 2000}, {3, 3000}},
       "The download stalled: less than 4,096 bytes in 2 seconds"},
      {"a burst then a drip",
       0,
       2,
       0,
       {{9000, 1000}, {9001, 2500}, {9002, 4600}},
       "The download stalled: less than 4,096 bytes in 2 seconds"},
      {"the time limit", 0, 0, 3, {{1 << 20, 1000}, {2 << 20, 3000}}, "The download took more than 3 seconds"},
  };
  for (const Row& r : rows) {
    // The third argument is the least number of bytes a stall window must bring, the 4,096 the
    // stall message names.
    TransferBounds bounds(r.maxSize, r.stallSeconds, 4096, r.limitSeconds, 0);
    std::string stopped;
    for (const Step& step : r.steps)
      if (stopped.empty()) stopped = bounds.Check(step.received, step.nowMs);
    EXPECT_EQ(stopped, r.stoppedWith) << r.what;
  }
  // The announced size is checked on its own, before any bytes: equal to the bound passes, and a
  // bound of 0 accepts any size.
  EXPECT_EQ(TransferBounds(1000, 0, 0, 0, 0).CheckAnnounced(1001),
            "The server announced 1,001 bytes, more than the 1,000 expected");
  EXPECT_EQ(TransferBounds(1000, 0, 0, 0, 0).CheckAnnounced(1000), "");
  EXPECT_EQ(TransferBounds(0, 0, 0, 0, 0).CheckAnnounced(uint64_t{1} << 50), "");
}

}  // namespace
