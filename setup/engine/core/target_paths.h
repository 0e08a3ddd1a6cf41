#pragma once
// Whether a statement may delete, empty, extract into or rewrite at a path, the path as the
// script expanded it. A setup cannot know the folder it was started from (a shortcut's, a
// console's, the user's Documents), so a path the system would read from there is no target:
// "$APPDIR$data\*.*" with APPDIR empty must not empty the user's "data" folder.
#include <string>
#include <string_view>

namespace pkw {

// Why nothing may be deleted, emptied or written at the path ('' when it may): a path that is
// not absolute (IsAbsolutePath).
std::string WhyNotToWriteAt(std::string_view path);

// Why an archive may not be extracted into the folder ('' when it may): as WhyNotToWriteAt, and
// a drive or share root however spelt ("C:\", "C:\.", "C:\x\..", "\\?\C:\", "\\server\share\.").
// A system folder may receive files: installing into one is a setup's job.
std::string WhyNotToExtractInto(std::string_view folder);

}  // namespace pkw
