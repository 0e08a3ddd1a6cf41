// The C runtime file owner: its checked close tells a file whose writes failed from one whose
// data reached it, and leaves the owner empty either way.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "portable/stdio_file.h"

namespace winlib {
namespace {

std::string TempName(const char* leaf) { return (std::filesystem::temp_directory_path() / leaf).string(); }

TEST(StdioFile, CheckedCloseReportsWhetherTheDataReachedTheFile) {
  const std::string path = TempName("stdio_file_test.bin");
  struct Row {
    const char* what;
    const char* mode;  // nullptr: an empty owner
    bool expected;
  } rows[] = {
      {"an empty owner closes nothing", nullptr, true},
      {"a file written", "wb", true},
      {"a write the stream refuses (opened for reading)", "rb", false},
  };
  for (const Row& row : rows) {
    { unique_stdio seed(std::fopen(path.c_str(), "wb")); }
    unique_stdio file(row.mode ? std::fopen(path.c_str(), row.mode) : nullptr);
    if (row.mode) {
      ASSERT_TRUE(file) << row.what;
      std::fwrite("data", 1, 4, file.get());
    }
    EXPECT_EQ(CloseChecked(file), row.expected) << row.what;
    EXPECT_FALSE(file) << row.what;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace winlib
