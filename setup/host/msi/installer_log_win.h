#pragma once
// The installer's own log appended to the setup log after a run.
#include <string>

namespace pkw {

// The installer's own log file (UTF-16LE with or without byte-order mark, or 8-bit text)
// appended to the setup log in the setup log's encoding, every line ended by CR LF. Read and
// written a piece at a time, so a big log is never held whole. Nothing when the setup writes
// no log or the file cannot be read.
void AppendInstallerLog(const std::string& installerLog);

}  // namespace pkw
