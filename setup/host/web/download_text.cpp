/*
 * Computes the parts of a download that need no network: credentials cut out of a URL, the resume
 * offset, the Content-Range start, progress percentages and report texts, and the size, time and
 * stall limits. ProgressPercent and TransferBounds keep state between calls; the free functions
 * keep none.
 */
#include "web/download_text.h"

#include <charconv>

#include "portable/number_text.h"

namespace pkw {

namespace {

constexpr uint64_t kResumeBackOff = 2048;

// Only text is lower-cased, so prefix must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::optional<uint64_t> ParseNumber(std::string_view text) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Signs, spaces, trailing characters, empty text and values past 64 bits all give none.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

UrlCredentials SplitUrlCredentials(std::string& url) {
  UrlCredentials credentials;
  size_t start = 0;
  if (StartsWithNoCase(url, "http://")) {
    start = 7;
  } else if (StartsWithNoCase(url, "https://")) {
    start = 8;
  } else {
    return credentials;
  }
  const size_t at = url.find('@', start);
  if (at == std::string::npos) return credentials;
  const std::string userInfo = url.substr(start, at - start);
  // The first '@' after the scheme ends the user part, which is erased together with that '@'.
  url.erase(start, at + 1 - start);
  const size_t colon = userInfo.find(':');
  credentials.user = userInfo.substr(0, colon);
  if (colon != std::string::npos) credentials.password = userInfo.substr(colon + 1);
  return credentials;
}

uint64_t ResumeOffset(bool resume, uint64_t partialSize) {
  // Example: a 10000-byte partial resumes at 7952; one of 2048 bytes or less starts over at 0.
  return resume && partialSize > kResumeBackOff ? partialSize - kResumeBackOff : 0;
}

std::optional<uint64_t> ContentRangeStart(std::string_view value) {
  if (!StartsWithNoCase(value, "bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const size_t dash = value.find('-');
  const size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto first = ParseNumber(value.substr(0, dash));
  const auto last = ParseNumber(value.substr(dash + 1, slash - dash - 1));
  // A range that ends before it starts is rejected.
  if (!first || !last || *last < *first) return std::nullopt;
  return first;
}

std::string HttpStatusError(unsigned status, std::string_view reason) {
  std::string text = "The server answered HTTP status " + std::to_string(status);
  if (!reason.empty()) text += " " + std::string(reason);
  return text;
}

int ProgressPercent::Next(uint64_t position, uint64_t max) {
  int percent;
  if (max != 0) {
    // position * 100 cannot overflow below max; max / 100 is not 0 where it could.
    const uint64_t hundredths = position >= max                ? 100
                                : position <= UINT64_MAX / 100 ? position * 100 / max
                                                               : position / (max / 100);
    // Example: 50 of 200 gives 25, reported as 26; a position at or past max gives 101, which is
    // cut to 100 below.
    percent = static_cast<int>(hundredths) + 1;
  } else {
    // Without a max the reports run 1, 2, ..., 100, then 0, and climb again.
    percent = last_ + 1 > 100 ? 0 : last_ + 1;
  }
  if (percent > 100) percent = 100;
  last_ = percent;
  return percent;
}

std::string BytesReceivedText(const MessageState& messages, uint64_t received, uint64_t expected, int percent) {
  std::string text = winlib::GroupedDecimalText(received) + " " + messages.Text(kMessageBytesReceived);
  if (expected != 0) text += ", " + std::to_string(percent) + messages.Text(kMessagePercentComplete);
  return text;
}

std::string BindStatusText(const MessageState& messages, int status, std::string_view extra, uint64_t position,
                           uint64_t max, int percent) {
  // A state out of range uses state 0's message.
  if (status < 0 || status > kBindStatusLast) status = 0;
  // The bind states follow one another in the catalogue, state 0 first.
  std::string text = messages.Text(kMessageBindNone + status);
  const std::string transferring = messages.Text(kMessageBindTransferring);
  // Matching by prefix lets the transferring message replace any state whose message starts with
  // it; an empty transferring text never matches.
  if (!transferring.empty() && text.compare(0, transferring.size(), transferring) == 0)
    return BytesReceivedText(messages, position, max, percent);
  if (text.empty()) return std::string(extra);
  if (!extra.empty()) text += " " + std::string(extra);
  return text;
}

// Seconds become milliseconds in 64 bits, so large limits cannot overflow.
TransferBounds::TransferBounds(uint64_t maxSize, unsigned stallSeconds, uint64_t stallBytes, unsigned timeLimitSeconds,
                               uint64_t startMs)
    : maxSize_(maxSize),
      stallMs_(uint64_t{stallSeconds} * 1000),
      stallBytes_(stallBytes),
      limitMs_(uint64_t{timeLimitSeconds} * 1000),
      startMs_(startMs),
      windowStartMs_(startMs) {}

std::string TransferBounds::CheckAnnounced(uint64_t size) const {
  // A maxSize_ of 0 sets no size limit.
  if (maxSize_ && size > maxSize_)
    return "The server announced " + winlib::GroupedDecimalText(size) + " bytes, more than the " +
           winlib::GroupedDecimalText(maxSize_) + " expected";
  return std::string();
}

std::string TransferBounds::Check(uint64_t received, uint64_t nowMs) {
  if (maxSize_ && received > maxSize_)
    return "The server sent more than the " + winlib::GroupedDecimalText(maxSize_) + " bytes expected";
  // A limit of 0 sets no time limit; time counts from the startMs given at construction.
  if (limitMs_ && nowMs - startMs_ >= limitMs_)
    return "The download took more than " + std::to_string(limitMs_ / 1000) + " seconds";
  // Until a whole stall window has passed there is nothing to judge; a stallMs_ of 0 turns the
  // check off.
  if (!stallMs_ || nowMs - windowStartMs_ < stallMs_) return std::string();
  // One window ended: it must have brought enough to count as progress.
  if (received - windowStartBytes_ < stallBytes_)
    return "The download stalled: less than " + winlib::GroupedDecimalText(stallBytes_) + " bytes in " +
           std::to_string(stallMs_ / 1000) + " seconds";
  // Example with 30 seconds and 10000 bytes: at 30 s, 8000 bytes since the window began is a
  // stall; with 12000, a new window starts here, counting from 12000.
  windowStartMs_ = nowMs;
  windowStartBytes_ = received;
  return std::string();
}

}  // namespace pkw
