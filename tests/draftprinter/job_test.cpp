// Job texts: the command line a second instance forwards, the job message, the commands.
#include <gtest/gtest.h>

#include "job.h"

namespace tvdraft {
namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, ReadsArgumentsLikeTheProgramsArgumentReader) {
  struct Case {
    std::string line;
    Args args;
  } cases[] = {
      {"TvDraft.exe", {"TvDraft.exe"}},
      {"", {""}},
      {"\"C:\\Program Files\\TvDraft.exe\" C:\\drafts\\a.dft", {"C:\\Program Files\\TvDraft.exe", "C:\\drafts\\a.dft"}},
      {"x \"C:\\My Drafts\\a.dft\"", {"x", "C:\\My Drafts\\a.dft"}},
      {"x C:\\My Drafts\\a.dft", {"x", "C:\\My", "Drafts\\a.dft"}},
      {"x  a\tb\r\nc ", {"x", "a", "b", "c"}},  // every control character separates
      {"x a\"b c\"d", {"x", "ab cd"}},          // quotes group inside an argument
      {"x a\"\"b", {"x", "ab"}},
      {"x \"open to the end", {"x", "open to the end"}},
      {"x \"a\\\"b\"", {"x", "a\\b"}},  // no escapes: the backslash is text
      {"x \" \" y", {"x", " ", "y"}},
      {"x \"\" y", {"x", "y"}},  // empty quoted arguments vanish
      {"x \"\"\"\" y", {"x", "y"}},
      {"x a \"", {"x", "a"}},  // an empty argument ends the list
      {"x a \"\"\"", {"x", "a"}},
      {"x \xe9t\xe9 b", {"x", "\xe9t\xe9", "b"}},
      {std::string("x a\0b", 5), {"x", "a"}},  // the command line ends at a NUL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.args);
  }
}

TEST(JoinArguments, RestoresAPathSplitAtBlanks) {
  EXPECT_EQ(JoinArguments(SplitCommandLine("TvDraft.exe C:\\My Drafts\\a.dft")), "C:\\My Drafts\\a.dft");
  EXPECT_EQ(JoinArguments({"TvDraft.exe", "-c"}), "-c");
  EXPECT_EQ(JoinArguments({"TvDraft.exe"}), "");
  EXPECT_EQ(JoinArguments({}), "");
  // Runs of blanks collapse to one: the shell kept no trace of them.
  EXPECT_EQ(JoinArguments(SplitCommandLine("x a   b")), "a b");
}

TEST(JobTextFromData, StopsAtTheFirstNulOrTheByteCount) {
  EXPECT_EQ(JobTextFromData("abc\0def", 8), "abc");
  EXPECT_EQ(JobTextFromData("\0", 1), "");
  EXPECT_EQ(JobTextFromData("abcdef", 3), "abc");  // no NUL within the count
  EXPECT_EQ(JobTextFromData(nullptr, 0), "");
  EXPECT_EQ(JobTextFromData(nullptr, 5), "");
  const char bytes[] = {'\xe9', 'x', '\0'};
  EXPECT_EQ(JobTextFromData(bytes, sizeof bytes), "\xe9x");
}

TEST(ClassifyJob, EmptyShowsDialogAndDashCOrTShutsDown) {
  struct Case {
    const char* job;
    JobKind kind;
  } cases[] = {
      {"", JobKind::ShowDialog},    {"-C", JobKind::Shutdown},   {"-c", JobKind::Shutdown},
      {"-T", JobKind::Shutdown},    {"-t", JobKind::Shutdown},   {"-C more", JobKind::PrintDraft},
      {" -C", JobKind::PrintDraft}, {"-X", JobKind::PrintDraft}, {"C:\\a.dft", JobKind::PrintDraft},
      {" ", JobKind::PrintDraft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    EXPECT_EQ(ClassifyJob(c.job), c.kind);
  }
}

}  // namespace
}  // namespace tvdraft
