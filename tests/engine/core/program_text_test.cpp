// What a direct program start hands the system: the command line, the environment block and
// the show command; and the wiped password.
#include "core/program_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace pkw::test {
namespace {

// The program is wrapped in double quotes and followed by one blank and the parameters as written,
// so empty parameters still leave a trailing blank. A program holding a quote or a NUL yields no
// command line at all.
TEST(RunAsCommandLineTest, QuotesTheProgramAndKeepsTheParameters) {
  struct Case {
    const char* what;
    std::string program;
    const char* parameters;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"blank kept without parameters", "C:\\a b\\x.exe", "", "\"C:\\a b\\x.exe\" "},
      {"parameters as written", "cmd", "/c exit 7", "\"cmd\" /c exit 7"},
      {"a quote in the program", "x.exe\" /evil", "", std::nullopt},
      {"a NUL in the program", std::string("x.exe\0y", 7), "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RunAsCommandLine(c.program, c.parameters), c.line) << c.what;
}

TEST(RunAsEnvironmentBlockTest, LinesBecomeANulSeparatedBlock) {
  struct Case {
    const char* what;
    const char* text;
    std::optional<std::string> block;
  };
  // Lines split on CR LF, each line ends with a NUL, and the block ends with one more NUL. Empty
  // text gives no block, so the environment is inherited. Text of only a line break gives the
  // two-NUL empty block.
  const Case cases[] = {
      {"empty: inherit", "", std::nullopt},
      {"one line", "A=1", std::string("A=1\0\0", 5)},
      {"two lines", "A=1\r\nB=2", std::string("A=1\0B=2\0\0", 9)},
      {"leading empty lines dropped", "\r\n\r\nA=1", std::string("A=1\0\0", 5)},
      {"an empty line ends the block", "A=1\r\n\r\nB=2", std::string("A=1\0\0", 5)},
      {"only line breaks: an empty environment", "\r\n", std::string("\0\0", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(RunAsEnvironmentBlock(c.text), c.block) << c.what;
}

TEST(RunAsShowCommandTest, ModesMapToShowCommands) {
  // Modes 0 to 4 each map to a fixed show command. Any other mode, such as 7 or -1, gives 0.
  const std::pair<int32_t, int> cases[] = {{0, 5}, {1, 0}, {2, 3}, {3, 2}, {4, 7}, {7, 0}, {-1, 0}};
  for (const auto& [mode, command] : cases) EXPECT_EQ(RunAsShowCommand(mode), command) << mode;
}

TEST(WipeTextTest, LeavesNothingOfTheText) {
  std::string password = "Tr0ub4dor&3";
  const char* const data = password.data();
  const size_t size = password.size();
  // WipeText overwrites the string's own characters with NUL before emptying it, so the buffer
  // pointer is unchanged and every former byte reads as zero.
  WipeText(password);
  EXPECT_TRUE(password.empty());
  // The characters the text owned are overwritten before it is emptied (the buffer stays its).
  EXPECT_EQ(password.data(), data);
  for (size_t i = 0; i < size; ++i) EXPECT_EQ(data[i], '\0') << i;
}

}  // namespace
}  // namespace pkw::test
