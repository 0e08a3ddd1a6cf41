/*
 * Turns each installer message into a box, an action text or progress figures, then reports to the
 * progress callback. Handle splits the message type into a kind (top byte) and the box style bits
 * (the rest), and dispatches on the kind. Progress messages go through ParseProgressFields and
 * update the position, total, step and direction. Box adds the caption prefix, or returns the
 * table's answer when no box may be shown. All runs share the one static handler, so its figures
 * persist between calls.
 */
#include "msi/msi_message_handler.h"

#include <algorithm>
#include <limits>
#include <string>

#include "seams/host.h"
#include "core/variables.h"

namespace pkw {

namespace {

// SetupMessages entries of the box prefixes.

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

// Installer figures come from outside: sums stop at the ends of the range instead of
// overflowing.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  // Example: a = kMax64 - 1 and b = 5 gives kMax64 rather than wrapping negative.
  if (b > 0 && a > kMax64 - b) return kMax64;
  if (b < 0 && a < kMin64 - b) return kMin64;
  return a + b;
}

// kMin64 has no positive counterpart, so negating it would overflow; it maps to kMax64 instead.
int64_t Magnitude(int64_t v) { return v == kMin64 ? kMax64 : (v < 0 ? -v : v); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Fields fill in order of appearance, not by their digit: "2: 1500 3: 0 " gives {1500, 0, 0, 0}.
std::array<int64_t, 4> ParseProgressFields(std::string_view text) {
  std::array<int64_t, 4> fields{};
  size_t i = 0;
  for (int64_t& field : fields) {
    if (i + 3 > text.size() || text[i] < '1' || text[i] > '4' || text[i + 1] != ':' || text[i + 2] != ' ') break;
    i += 3;
    const size_t digits = i;
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      const int d = text[i] - '0';
      // When value exceeds (kMax64 - d) / 10, value * 10 + d would overflow. Once at kMax64 the
      // test stays true, so later digits keep it there.
      value = value > (kMax64 - d) / 10 ? kMax64 : value * 10 + d;
    }
    if (i == digits) break;  // no number (a minus sign): this field stays 0, reading ends
    field = value;
    // Whatever character follows the digits is stepped over as the separator, unchecked.
    ++i;  // the separator
  }
  return fields;
}

void MsiMessageHandler::Progress(std::string_view message) {
  if (message.empty()) return;
  const auto f = ParseProgressFields(message);
  switch (f[0]) {
    case 0:  // reset
      progressMin = 0;
      // A reset with total 0 keeps the previous total; Magnitude keeps it non-negative. A
      // direction field other than 0 or 1 keeps the old direction.
      if (f[1] != 0) progressMax = f[1];
      progressMax = Magnitude(progressMax);
      progressPos = 0;
      progressStep = 0;
      if (f[2] == 0)
        progressDirection = 1;
      else if (f[2] == 1)
        progressDirection = -1;
      break;
    case 1:  // action info
      if (f[2] == 0)
        progressStep = 0;
      else if (f[2] == 1)
        progressStep = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(f[1])));
      break;
    case 2:  // progress report
      // Parsed fields are never negative, so -f[1] cannot overflow; a backward run moves the
      // position down.
      progressPos = SaturatingAdd(progressPos, progressDirection < 0 ? -f[1] : f[1]);
      break;
    case 3:  // add to the total
      progressMax = SaturatingAdd(progressMax, Magnitude(f[1]));
      break;
    default:
      break;
  }
}

int MsiMessageHandler::Box(const MessageState& messages, const ShowBox& box, int prefixEntry, std::string_view message,
                           unsigned style, int answerWithoutBox) {
  if (suppressBoxes || silentRun || !box) return answerWithoutBox;
  std::string text;
  // Entry 0 means no prefix; user messages use it.
  if (prefixEntry != 0) text = messages.Text(prefixEntry) + "\r\r";
  text.append(message);
  return box(text, boxCaption, style);
}

int MsiMessageHandler::Handle(const MessageState& messages, uint32_t messageType, std::string_view message,
                              const ShowBox& box, const ProgressCallback* callback) {
  const uint32_t kind = messageType & 0xFF000000u;
  const unsigned style = messageType & 0x00FFFFFFu;
  int answer = kIdOk;
  switch (kind) {
    case kInstallMessageFatalExit:
      lastInstallerError = std::string(message);
      answer = Box(messages, box, kMessageCaptionFatalError, message, style | kMbIconError, 0);
      break;
    case kInstallMessageError:
      lastInstallerError = std::string(message);
      answer = Box(messages, box, kMessageCaptionError, message, style | kMbIconError, kIdOk);
      break;
    case kInstallMessageWarning:
      answer = Box(messages, box, kMessageCaptionWarning, message, style | kMbIconWarning, kIdOk);
      break;
    case kInstallMessageUser:
      answer = Box(messages, box, 0, message, style | kMbIconQuestion, kIdOk);
      break;
    case kInstallMessageFilesInUse:
    case kInstallMessageRmFilesInUse:
      answer = Box(messages, box, kMessageCaptionFilesInUse, message, style | kMbIconWarning, kIdOk);
      break;
    case kInstallMessageOutOfDiskSpace:
      answer = Box(messages, box, kMessageCaptionOutOfDiskSpace, message, style | kMbIconError, kIdOk);
      break;
    case kInstallMessageResolveSource:
      // The source prompt is never shown; the answer is 0, the same as for an unhandled kind.
      answer = 0;
      break;
    case kInstallMessageActionStart: {
      // "Action 12:00:00: Name. Description": the description.
      const size_t dot = message.find('.');
      // "Action 12:00:00: InstallFiles. Copying files" gives "Copying files"; a dot at the very
      // end gives an empty text, because of the min.
      actionText = dot == std::string_view::npos ? std::string(message)
                                                 : std::string(message.substr(std::min(dot + 2, message.size())));
      break;
    }
    case kInstallMessageActionData:
      actionText = std::string(message);
      // Each action data message advances the position by the step set by the last action info
      // message.
      progressPos = SaturatingAdd(progressPos, progressStep);
      break;
    case kInstallMessageProgress:
      Progress(message);
      break;
    case kInstallMessageInfo:
    case kInstallMessageCommonData:
    case kInstallMessageInitialize:
    case kInstallMessageTerminate:
    case kInstallMessageShowDialog:
      break;
    default:
      answer = 0;
      break;
  }
  // The callback runs after every message, unhandled ones too; false replaces any answer with
  // kIdCancel.
  if (callback && *callback && !(*callback)(actionText, progressPos, progressMax, progressMin)) return kIdCancel;
  return answer;
}

MsiMessageHandler& InstallerMessageHandler() {
  static MsiMessageHandler handler;
  return handler;
}

void MsiProgressCallback(EngineState& state, std::string_view text, int64_t position, int64_t max, int64_t min) {
  DefineVariable(state, "QARN_thProgress", std::to_string(position), "Progress");
  DefineVariable(state, "QARN_thMax", std::to_string(max), "Progress");
  DefineVariable(state, "QARN_thMin", std::to_string(min), "Progress");
  DefineVariable(state, "QARN_thProgressText", text, "Progress");
}

}  // namespace pkw
