#pragma once
// The Windows side of extraction: the archive read through a file handle, and a target folder
// that builds every path from checked segments, confirms it is still below the root after
// the system normalises it, and refuses to go through links (reparse points) found on the way.
#include <windows.h>

#include <string>
#include <unordered_set>

#include "extract.h"
#include "win32/handle.h"

namespace pkwlib {

class Win32FileSource : public ByteSource {
 public:
  // Throws ZipError kPkwArchiveNotFound (no such file, or a folder) or kPkwReadFailed.
  explicit Win32FileSource(const std::wstring& path);

  uint64_t Size() const override { return size_; }
  // Not for two threads at once: the reads move the handle's one position.
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override;

 private:
  static constexpr uint64_t kUnknownPosition = ~uint64_t{0};

  winlib::unique_file file_;
  uint64_t size_ = 0;
  uint64_t position_ = 0;  // where the handle's next read starts
};

class Win32Target : public ExtractTarget {
 public:
  // Throws kPkwIllegalPath when the path is unusable.
  explicit Win32Target(const std::wstring& root);

  // Throws kPkwWriteFailed when the root cannot be made.
  void MakeRoot() override;
  void MakeFolder(const std::vector<std::string>& segments) override;
  std::optional<ExistingFile> FindFile(const std::vector<std::string>& segments) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::vector<std::string>& segments) override;

 private:
  // root\seg1\...\segN, checked to stay below the root once normalised.
  std::wstring PathOf(const std::vector<std::string>& segments, size_t count) const;

  std::wstring root_;                         // full path; a trailing backslash only for a drive's root
  std::unordered_set<std::wstring> folders_;  // made or checked already
};

// "\\?\" form of a full path, so paths beyond MAX_PATH work.
std::wstring LongPath(const std::wstring& fullPath);

}  // namespace pkwlib
