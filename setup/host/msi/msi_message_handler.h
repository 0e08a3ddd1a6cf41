#pragma once
// The installer's messages during a run: errors, warnings and questions become message boxes
// (none in a silent run, where the answer comes from a table), action and progress messages
// become an action text and a position, total and direction, and every message ends with a
// progress callback that may cancel the run. Portable; the Windows handler registered with
// the installer (msi_thread_win.cpp) forwards to it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/message_state.h"

namespace pkw {

struct EngineState;

// Message kinds: the top byte of the installer's message type.
inline constexpr uint32_t kInstallMessageFatalExit = 0x00000000;
inline constexpr uint32_t kInstallMessageError = 0x01000000;
inline constexpr uint32_t kInstallMessageWarning = 0x02000000;
inline constexpr uint32_t kInstallMessageUser = 0x03000000;
inline constexpr uint32_t kInstallMessageInfo = 0x04000000;
inline constexpr uint32_t kInstallMessageFilesInUse = 0x05000000;
inline constexpr uint32_t kInstallMessageResolveSource = 0x06000000;
inline constexpr uint32_t kInstallMessageOutOfDiskSpace = 0x07000000;
inline constexpr uint32_t kInstallMessageActionStart = 0x08000000;
inline constexpr uint32_t kInstallMessageActionData = 0x09000000;
inline constexpr uint32_t kInstallMessageProgress = 0x0A000000;
inline constexpr uint32_t kInstallMessageCommonData = 0x0B000000;
inline constexpr uint32_t kInstallMessageInitialize = 0x0C000000;
inline constexpr uint32_t kInstallMessageTerminate = 0x0D000000;
inline constexpr uint32_t kInstallMessageShowDialog = 0x0E000000;
inline constexpr uint32_t kInstallMessageRmFilesInUse = 0x19000000;

// The fields "1: n 2: n 3: n 4: n" of a progress message, 0 where absent. Each field is a
// digit 1 to 4, ":", a blank, decimal digits and one separator; fields count in the order
// they appear, and reading stops at the first text of another form (a minus sign too, so a
// negative number reads as 0). Numbers too large for 64 bits stop at the largest value.
std::array<int64_t, 4> ParseProgressFields(std::string_view text);

// The handler's state lives as long as the program: the progress figures carry over from one
// run to the next until the installer resets them.
class MsiMessageHandler {
 public:
  // Shows a box with the text, caption and style; the answer is the pressed button.
  using ShowBox = std::function<int(std::string_view text, std::string_view caption, unsigned style)>;
  // Receives the action text and position, total and minimum; false cancels the run.
  using ProgressCallback = std::function<bool(std::string_view text, int64_t position, int64_t max, int64_t min)>;

  // One installer message; the boxes' prefixes come from messages. The answer is the box's
  // button, the table's answer when no box is shown, 0 for a message not handled, or IDCANCEL
  // when the callback asks to cancel.
  int Handle(const MessageState& messages, uint32_t messageType, std::string_view message, const ShowBox& box,
             const ProgressCallback* callback);

  std::string boxCaption;      // the run's TITLE
  bool suppressBoxes = false;  // the run's SILENT
  bool silentRun = false;      // the setup runs silent: no box whatever SILENT says
  std::string actionText;
  int64_t progressPos = 0;
  int64_t progressMin = 0;
  int64_t progressMax = 0;
  int32_t progressStep = 0;
  int progressDirection = 1;
  // The last fatal-exit or error message; the run's error text when the installer's code
  // has none.
  std::string lastInstallerError;

 private:
  void Progress(std::string_view message);
  int Box(const MessageState& messages, const ShowBox& box, int prefixEntry, std::string_view message, unsigned style,
          int answerWithoutBox);
};

// The one handler of the installer runs.
MsiMessageHandler& InstallerMessageHandler();

// Writes the figures into "QARN_thProgress", "QARN_thMax", "QARN_thMin" and the text into
// "QARN_thProgressText" through the state's locked variable store, where the dialogs read
// them.
void MsiProgressCallback(EngineState& state, std::string_view text, int64_t position, int64_t max, int64_t min);

}  // namespace pkw
