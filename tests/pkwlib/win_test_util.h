#pragma once
// Helpers of the tests under Wine: a scratch folder per test, files in and out, the fixture
// folder in its Windows form, archives written with the library's own writer.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "../support/test_files_win.h"
#include "byte_io.h"
#include "zip_writer.h"

namespace pkwtest {

inline std::string FixturePath(const std::string& name) {
  const char* dir = std::getenv("PKW_FIXTURES");
  std::string p = std::string(dir ? dir : "") + "/" + name;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// Every path below dir, relative, with "\" separators and a trailing "\" for folders.
inline std::set<std::string> TreeOf(const std::string& dir) {
  std::set<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = std::filesystem::relative(it->path(), dir).string();
    found.insert(it->is_directory() ? rel + "\\" : rel);
  }
  return found;
}

inline void WriteZip(const std::string& path, const std::function<void(pkwlib::ZipWriter&)>& fill) {
  pkwlib::StdioFile file(path, pkwlib::StdioFile::Mode::Create);
  pkwlib::ZipWriter writer(file);
  fill(writer);
  writer.Finish();
  file.Close();
}

// A folder of its own for each test: <temp>\pkwlib_<pid>_<test>, with "target" inside.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PKW_FIXTURES")) GTEST_SKIP() << "PKW_FIXTURES not set";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "pkwlib_" + std::to_string(GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    target_ = root_ + "\\target";
  }
  void TearDown() override {
    if (root_.empty()) return;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_))
      SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string root_, target_;
};

}  // namespace pkwtest
