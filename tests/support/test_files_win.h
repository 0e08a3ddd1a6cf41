/*
 * Whole-file reads and writes in binary mode, so line endings pass through unchanged, and an
 * existence check through the Windows attributes call, for the tests under Wine.
 */
#pragma once
// Files in and out for the tests under Wine.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pkwtest {

// A file that cannot be opened yields an empty string, not an error.
inline std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Folders count as existing too, since any path with readable attributes passes.
inline bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace pkwtest
