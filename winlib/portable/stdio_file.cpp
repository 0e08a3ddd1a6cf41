/*
 * Flushes, then closes, reporting whether any earlier write, the flush or the close failed.
 */
#include "portable/stdio_file.h"

namespace winlib {

bool CloseChecked(unique_stdio& file) {
  if (!file) return true;
  std::FILE* f = file.release();
  bool ok = std::fflush(f) == 0 && !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}

}  // namespace winlib
