#pragma once
// The one owner of a C runtime file: closed when its owner goes, and closed with a check where
// written data must have reached the file.
#include <cstdio>
#include <memory>

namespace winlib {

struct StdioCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using unique_stdio = std::unique_ptr<std::FILE, StdioCloser>;

// Flushes and closes; false when earlier writes or the flush failed. The file is closed and
// the owner empty either way; an empty owner closes nothing and answers true.
bool CloseChecked(unique_stdio& file);

}  // namespace winlib
