/*
 * Tests MsiMessageHandler, which turns Windows Installer messages into progress reports, message
 * boxes and answers, along with the free function that reads progress fields. A fixture records
 * every box and every progress report through lambdas held in members, and Send hands a message
 * type and text to Handle together with both of them. Tests read and set the handler's public
 * fields (position, maximum, step, action text, last error, box switches) directly between sends,
 * so each test is a sequence whose order matters. MsiProgressCallback is checked separately for
 * the engine variables it publishes.
 */
#include "msi/msi_message_handler.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "seams/host.h"
#include "messages/messages.h"
#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"

using namespace pkw;

namespace {

// Huge or overflowing figures clamp to this value, both when parsed and in the handler's sums.
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// One recorded call of the box function.
struct Box {
  std::string text, caption;
  unsigned style;
};

// A handler with a recording box and callback.
class Handler : public pkw::test::EngineTest {
 protected:
  // Clearing the variables on both sides keeps the QARN_ values one test publishes from reaching
  // another.
  void SetUp() override { engine.variables.Clear(); }
  void TearDown() override { engine.variables.Clear(); }

  // The callback is passed by address, which stays valid because it is a member of the fixture.
  int Send(uint32_t type, std::string_view message) { return handler.Handle(messages, type, message, box, &callback); }
  int Progress(std::string_view fields) { return Send(kInstallMessageProgress, fields); }

  MessageState messages;
  MsiMessageHandler handler;
  std::vector<Box> boxes;
  int boxAnswer = kIdOk;
  // Every box returns boxAnswer, so a test can check that Handle passes the user's pick back
  // unchanged.
  MsiMessageHandler::ShowBox box = [this](std::string_view text, std::string_view caption, unsigned style) {
    boxes.push_back({std::string(text), std::string(caption), style});
    return boxAnswer;
  };
  std::vector<std::string> reports;
  bool goOn = true;
  // Each report is recorded as "text|pos/max/min". The return value goOn decides whether the
  // install goes on: false makes Handle answer kIdCancel.
  MsiMessageHandler::ProgressCallback callback = [this](std::string_view text, int64_t pos, int64_t max, int64_t min) {
    reports.push_back(std::string(text) + "|" + std::to_string(pos) + "/" + std::to_string(max) + "/" +
                      std::to_string(min));
    return goOn;
  };
};

// Fields are "n: value" pairs with n from 1 to 4. A field number outside that range, a missing
// space after the colon, a leading non-digit or a minus sign stops the reading and keeps what was
// read so far. A second occurrence of a field does not overwrite the first, and a number beyond
// int64 clamps to kMax64.
TEST(ProgressFields, ReadAsTheInstallerWritesThem) {
  struct Case {
    const char* text;
    std::array<int64_t, 4> fields;
  };
  for (Case c : {
           Case{"1: 0 2: 1000 3: 0 4: 1 ", {0, 1000, 0, 1}},
           {"1: 2 2: 100 ", {2, 100, 0, 0}},
           {"1: 1 2: 25 3: 1", {1, 25, 1, 0}},
           {"1: 2 2: -100 3: 5 ", {2, 0, 0, 0}},  // a minus sign ends the reading
           {"2: 7 1: 3 ", {7, 3, 0, 0}},          // fields count in the order they appear
           {"1: 3 2: 99999999999999999999999 ", {3, kMax64, 0, 0}},
           {"1: 0 5: 9 ", {0, 0, 0, 0}},
           {"1:0 2: 5", {0, 0, 0, 0}},
           {"x1: 2", {0, 0, 0, 0}},
           {"", {0, 0, 0, 0}},
           {"1: 2 2: 3 3: 4 4: 5 1: 9 ", {2, 3, 4, 5}},
       })
    EXPECT_EQ(ParseProgressFields(c.text), c.fields) << c.text;
}

TEST_F(Handler, ProgressArithmetic) {
  // Set so that the reset below is seen to overwrite it.
  handler.progressMax = 77;
  // Trace: the reset (type 0) sets the maximum to 1000 and the position to 0. Type 2 moves by 100.
  // Type 1 with field 3 of 1 makes each action-data message advance by 25, so two files take 100
  // to 150. Field 3 of 0 stops that, and type 3 adds 500 to the maximum, giving 1500.
  Progress("1: 0 2: 1000 3: 0 4: 1 ");  // reset: total 1000, forward
  EXPECT_EQ(reports.back(), "|0/1000/0");
  Progress("1: 2 2: 100 ");
  EXPECT_EQ(handler.progressPos, 100);
  Progress("1: 1 2: 25 3: 1 ");  // every action-data message adds 25
  Send(kInstallMessageActionData, "File: a.txt");
  Send(kInstallMessageActionData, "File: b.txt");
  EXPECT_EQ(reports.back(), "File: b.txt|150/1000/0");
  Progress("1: 1 2: 25 3: 0 ");
  Send(kInstallMessageActionData, "File: c.txt");
  EXPECT_EQ(handler.progressPos, 150);
  Progress("1: 3 2: 500 ");
  EXPECT_EQ(handler.progressMax, 1500);
  // A negative figure parses as 0, so this move changes nothing.
  Progress("1: 2 2: -40 ");  // reads as 0
  EXPECT_EQ(handler.progressPos, 150);
  Progress("");  // an empty progress message changes nothing
  EXPECT_EQ(handler.progressPos, 150);

  // Backwards; a reset without a total keeps the old one; other directions keep the direction.
  Progress("1: 0 2: 0 3: 1 ");
  EXPECT_EQ(handler.progressMax, 1500);
  // The reset zeroed the position and turned the direction backwards, so a move of 10 yields -10.
  Progress("1: 2 2: 10 ");
  EXPECT_EQ(handler.progressPos, -10);
  // Field 3 of 7 is neither 0 nor 1, so it keeps the backward direction. The reset zeroes the
  // position again, so the same move again yields -10, and the report still carries the last
  // action-data text.
  Progress("1: 0 2: 300 3: 7 ");
  Progress("1: 2 2: 10 ");
  EXPECT_EQ(handler.progressPos, -10);
  EXPECT_EQ(reports.back(), "File: c.txt|-10/300/0");
}

// Sums clamp instead of wrapping: the clamped total added to itself stays kMax64, and two maximal
// moves saturate the position. A step of 4294967295 keeps only its low 32 bits read as signed,
// which is -1.
TEST_F(Handler, HugeFiguresStayInRange) {
  Progress("1: 0 2: 99999999999999999999 3: 0 ");
  Progress("1: 3 2: 99999999999999999999 ");
  EXPECT_EQ(handler.progressMax, kMax64);
  Progress("1: 2 2: 9223372036854775807 ");
  Progress("1: 2 2: 9223372036854775807 ");
  EXPECT_EQ(handler.progressPos, kMax64);
  Progress("1: 1 2: 4294967295 3: 1 ");  // the low 32 bits: -1
  EXPECT_EQ(handler.progressStep, -1);
}

// The description is the text after the action name's period. A name ending in a bare period gives
// empty text, and a message with no period is kept whole.
TEST_F(Handler, ActionStartGivesTheDescription) {
  struct Case {
    const char* message;
    const char* text;
  };
  for (Case c : {Case{"Action 12:34:56: InstallFiles. Copying new files", "Copying new files"},
                 {"Action 12:34:56: CostFinalize.", ""},
                 {"Action 12:34:56: NoDescription", "Action 12:34:56: NoDescription"}}) {
    EXPECT_EQ(Send(kInstallMessageActionStart, c.message), kIdOk);
    EXPECT_EQ(handler.actionText, c.text) << c.message;
  }
}

// Each kind is sent once with the button style OR'ed into the type. Kinds that show a box get a
// translated prefix, two CRs, the caller's style plus an icon, and return the box's answer. Every
// other kind, and every send with boxes suppressed, returns the listed silent answer.
TEST_F(Handler, BoxesAndAnswers) {
  handler.boxCaption = "My Setup";
  boxAnswer = kIdRetry;
  struct Case {
    uint32_t kind;
    const char* text;  // '' when no box
    unsigned icon;
    int silentAnswer;
  };
  for (Case c : {
           Case{kInstallMessageFatalExit, "Fatal Error\r\rmsg", kMbIconError, 0},
           {kInstallMessageError, "Error\r\rmsg", kMbIconError, kIdOk},
           {kInstallMessageWarning, "Warning\r\rmsg", kMbIconWarning, kIdOk},
           {kInstallMessageUser, "msg", kMbIconQuestion, kIdOk},
           {kInstallMessageFilesInUse, "Files in Use\r\rmsg", kMbIconWarning, kIdOk},
           {kInstallMessageRmFilesInUse, "Files in Use\r\rmsg", kMbIconWarning, kIdOk},
           {kInstallMessageOutOfDiskSpace, "Out of Disk Space\r\rmsg", kMbIconError, kIdOk},
           {kInstallMessageInfo, "", 0, kIdOk},
           {kInstallMessageResolveSource, "", 0, 0},
           {kInstallMessageCommonData, "", 0, kIdOk},
           {kInstallMessageInitialize, "", 0, kIdOk},
           {kInstallMessageTerminate, "", 0, kIdOk},
           {kInstallMessageShowDialog, "", 0, kIdOk},
           {0x0F000000, "", 0, 0},
       }) {
    const bool shows = *c.text != '\0';
    boxes.clear();
    handler.suppressBoxes = false;
    const int answer = Send(c.kind | kMbYesNoCancel, "msg");
    if (shows) {
      ASSERT_EQ(boxes.size(), 1u) << std::hex << c.kind;
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, "My Setup");
      EXPECT_EQ(boxes[0].style, kMbYesNoCancel | c.icon);
      EXPECT_EQ(answer, kIdRetry);
    } else {
      EXPECT_TRUE(boxes.empty()) << std::hex << c.kind;
      EXPECT_EQ(answer, c.silentAnswer) << std::hex << c.kind;
    }
    // With boxes suppressed, the same kind returns its silent answer and adds no box, so the count
    // stays at what the first send left.
    handler.suppressBoxes = true;
    EXPECT_EQ(Send(c.kind, "msg"), c.silentAnswer) << std::hex << c.kind;
    EXPECT_EQ(boxes.size(), shows ? 1u : 0u);
  }
}

// Only error-class messages are remembered, so the later warning leaves "Disk full" in place.
TEST_F(Handler, ErrorsAreRememberedEvenWithoutBox) {
  handler.suppressBoxes = true;
  EXPECT_EQ(Send(kInstallMessageError, "Disk full"), kIdOk);
  EXPECT_EQ(handler.lastInstallerError, "Disk full");
  EXPECT_TRUE(boxes.empty());
  Send(kInstallMessageWarning, "Only a warning");
  EXPECT_EQ(handler.lastInstallerError, "Disk full");

  // A silent setup shows no box whatever its SILENT variable says.
  handler.suppressBoxes = false;
  // silentRun alone suppresses the box; a fatal exit then answers 0 and still records its text.
  handler.silentRun = true;
  EXPECT_EQ(Send(kInstallMessageFatalExit, "Broken"), 0);
  EXPECT_EQ(handler.lastInstallerError, "Broken");
  EXPECT_TRUE(boxes.empty());
}

// Prefixes come from the setup message table: replacing entry 25 (index 24) changes the error
// prefix.
TEST_F(Handler, TranslatedPrefixes) {
  SetupMessageTable table = DefaultSetupMessages();
  table[25 - 1] = "Fehler";
  messages.Replace(table);
  Send(kInstallMessageError, "x");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Fehler\r\rx");
}

// A false callback return makes every kind answer kIdCancel, including an unknown type and kinds
// that show no box.
TEST_F(Handler, CallbackCancelsAnyMessage) {
  goOn = false;
  for (uint32_t kind : {kInstallMessageInfo, kInstallMessageProgress, kInstallMessageActionStart, 0x0F000000u,
                        kInstallMessageResolveSource})
    EXPECT_EQ(Send(kind, "Action 1:00:00: A. B"), kIdCancel) << std::hex << kind;
  // Without a callback nothing cancels.
  EXPECT_EQ(handler.Handle(messages, kInstallMessageInfo, "x", box, nullptr), kIdOk);
}

TEST_F(Handler, ProgressCallbackPublishesTheVariables) {
  // Figures beyond 32 bits show that the variables hold full 64-bit values as decimal text.
  MsiProgressCallback(engine, "Copying new files", 5000000000LL, 6000000000LL, 0);
  EXPECT_EQ(GetVariable(engine, "QARN_thProgress"), "5000000000");
  EXPECT_EQ(GetVariable(engine, "QARN_thMax"), "6000000000");
  EXPECT_EQ(GetVariable(engine, "QARN_thMin"), "0");
  EXPECT_EQ(GetVariable(engine, "QARN_thProgressText"), "Copying new files");
  // Wiring the callback to MsiProgressCallback shows that action-data text reaches
  // QARN_thProgressText through Handle.
  const MsiMessageHandler::ProgressCallback published = [this](std::string_view text, int64_t position, int64_t max,
                                                           int64_t min) {
    MsiProgressCallback(engine, text, position, max, min);
    return true;
  };
  EXPECT_EQ(handler.Handle(messages, kInstallMessageActionData, "File: x", box, &published), kIdOk);
  EXPECT_EQ(GetVariable(engine, "QARN_thProgressText"), "File: x");
}

}  // namespace
