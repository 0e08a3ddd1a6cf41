#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "language_test_support.h"
#include "messages/messages.h"
#include "core/engine_state.h"
#include "core/variables.h"

using namespace pkw;

namespace {

// One block whose line k reads "<tag><k>" (k with three digits).
std::string Block(const std::string& tag, int lines = kLanguageBlockLines) {
  std::string text;
  for (int k = 1; k <= lines; ++k) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", k);
    text += tag + number + "\r\n";
  }
  return text;
}

std::string Expected(const std::string& tag, int entry) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", SetupMessageBlockLine(entry));
  return tag + number;
}

class LanguageFiles : public ::testing::Test {
 protected:
  std::string Text(int entry) const { return messages.Text(entry); }
  MessageState messages;
  pkw::testing::ScratchFolder folder{"files"};
};

TEST(TextLines, LineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\n", {"a"}},
      {"\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\rb\r\n", {"a\rb"}},  // a lone CR is text
      {"x\r\r\n", {"x\r"}},
      {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << ::testing::PrintToString(c.text);
}

TEST(SetupMessageTable, BlockLinesOfEntries) {
  // Entries 1-22 take lines 1-22; the rest are moved around; lines 91-111 are not used.
  const std::pair<int, int> entryToLine[] = {{1, 1},   {22, 22},  {23, 40}, {24, 43}, {29, 48},  {30, 54},
                                             {64, 88}, {65, 112}, {66, 23}, {82, 39}, {83, 41},  {84, 42},
                                             {85, 49}, {89, 53},  {90, 89}, {91, 90}, {92, 113}, {94, 115}};
  for (auto [entry, line] : entryToLine) EXPECT_EQ(SetupMessageBlockLine(entry), line) << "entry " << entry;

  std::set<int> used;
  for (int entry = 1; entry <= kSetupMessageCount; ++entry) used.insert(SetupMessageBlockLine(entry));
  std::set<int> expected;
  for (int line = 1; line <= kLanguageBlockLines; ++line)
    if (line < 91 || line > 111) expected.insert(line);
  EXPECT_EQ(used, expected);  // every other line replaces exactly one entry
}

// A default block and two named blocks; the user's language decides where reading stops.
TEST_F(LanguageFiles, GeneratedFileWithTwoNamedBlocks) {
  const std::string path = folder.Write("lang.loc", Block("D") + "German\r\n" + Block("G") + "French\r\n" + Block("F"));
  struct Case {
    const char* userLanguage;
    const char* tag;
  };
  const Case cases[] = {
      {"German", "G"},  // stops at its block: the French block is never read
      {"FRENCH", "F"},  // names compare ignoring case
      {"Dutch", "F"},   // no block of its own: the last block stays in effect
      {"", "F"},        // a language Windows does not name: every block is read
  };
  for (const auto& c : cases) {
    messages = MessageState{};
    LoadLanguageFile(messages, path, c.userLanguage);
    for (int entry = 1; entry <= kSetupMessageCount; ++entry)
      ASSERT_EQ(Text(entry), Expected(c.tag, entry)) << c.userLanguage << " entry " << entry;
  }
}

// The user's language is the locale's language field; its default-language field may name
// another one and is not read.
TEST_F(LanguageFiles, TheUsersLocaleLanguagePicksTheBlock) {
  const std::string path = folder.Write("lang.loc", Block("D") + "French\n" + Block("F") + "German\n" + Block("G"));
  pkw::testing::FakeLanguageSystem system;
  system.userLanguage = 1036;
  system.userDefaultLanguage = 1031;
  LoadUserLanguageFile(messages, path, system);
  EXPECT_EQ(Text(1), Expected("F", 1));
}

TEST_F(LanguageFiles, OnlyTheDefaultBlock) {
  LoadLanguageFile(messages, folder.Write("lang.loc", Block("D")), "German");
  for (int entry = 1; entry <= kSetupMessageCount; ++entry) ASSERT_EQ(Text(entry), Expected("D", entry));
}

TEST_F(LanguageFiles, LinesAreTakenByteForByte) {
  std::vector<std::string> lines(kLanguageBlockLines, "x");
  lines[0] = "  Bitte \xE4\xF6\xFC\xDF installieren\t ";  // blanks, tab and 8-bit letters kept
  lines[39] = "Wirklich abbrechen?\rJa";                  // a lone CR is part of the text
  lines[22] = std::string("Pakworth\0Assistent", 18);     // so is a NUL
  lines[53] = "%s \\n $NEWLINE$ \"quoted\"";              // no escapes of any kind
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  LoadLanguageFile(messages, folder.Write("lang.loc", text), "");
  EXPECT_EQ(Text(1), lines[0]);
  EXPECT_EQ(Text(23), lines[39]);
  EXPECT_EQ(Text(66), lines[22]);
  EXPECT_EQ(Text(30), lines[53]);
}

TEST_F(LanguageFiles, MissingLinesReadAsEmpty) {
  // The default block ends after 30 lines; a named block with 2 lines follows nothing.
  LoadLanguageFile(messages, folder.Write("lang.loc", Block("D", 30)), "German");
  for (int entry = 1; entry <= kSetupMessageCount; ++entry) {
    const int line = SetupMessageBlockLine(entry);
    ASSERT_EQ(Text(entry), line <= 30 ? Expected("D", entry) : "") << "entry " << entry;
  }
  LoadLanguageFile(messages, folder.Write("lang2.loc", Block("D") + "German\n" + Block("G", 2)), "German");
  EXPECT_EQ(Text(2), "G002");
  EXPECT_EQ(Text(3), "");
  EXPECT_EQ(Text(94), "");
}

// A name line with no block after it, or blank lines where a block would follow, is no block:
// the last block read stays in effect instead of every message turning empty.
TEST_F(LanguageFiles, ANameLineWithoutABlockAtTheEndIsIgnored) {
  const struct {
    const char* what;
    std::string text;
    const char* userLanguage;
    const char* tag;
  } rows[] = {
      {"a trailing name line", Block("D") + "German", "German", "D"},
      {"a trailing name line after a named block", Block("D") + "French\r\n" + Block("F") + "German\r\n", "", "F"},
      {"a blank line at the end", Block("D") + "\r\n", "", "D"},
      {"a name line and blank lines", Block("D") + "German\r\n\r\n\r\n", "German", "D"},
  };
  for (const auto& row : rows) {
    messages = MessageState{};
    LoadLanguageFile(messages, folder.Write("lang.loc", row.text), row.userLanguage);
    for (int entry = 1; entry <= kSetupMessageCount; ++entry)
      ASSERT_EQ(Text(entry), Expected(row.tag, entry)) << row.what << ": entry " << entry;
  }
}

TEST_F(LanguageFiles, UnreadableFileKeepsTheTable) {
  LoadLanguageFile(messages, folder.Write("lang.loc", Block("D")), "");
  EXPECT_THROW(LoadLanguageFile(messages, folder.Dir() + "absent.loc", ""), EInOutError);
  EXPECT_EQ(Text(1), "D001");
}

using Captions = pkw::test::EngineTest;

TEST_F(Captions, WindowCaption) {
  struct Case {
    const char* title;
    const char* qarnlogo;
    const char* caption;
  };
  const Case cases[] = {
      {"Demo 2.0", "", "Demo 2.0 - Pakworth Wizard"},
      {"Demo 2.0", "TRUE", "Demo 2.0"},
      {"Demo 2.0", "true", "Demo 2.0 - Pakworth Wizard"},  // only exactly TRUE hides the product
      {"", "FALSE", "Pakworth Wizard"},
      {"", "TRUE", ""},
  };
  for (const auto& c : cases) {
    ClearVariables(engine);
    DefineVariable(engine, "TITLE", c.title, kContextInitialization);
    DefineVariable(engine, "QARNLOGO", c.qarnlogo, kContextInitialization);
    RefreshCaptionState(engine);
    EXPECT_EQ(engine.messages.WindowCaption(), c.caption) << c.title << "/" << c.qarnlogo;
  }
  ClearVariables(engine);
  EXPECT_EQ(ProductCaptionSuffix(), " - Pakworth Wizard");
}

}  // namespace
