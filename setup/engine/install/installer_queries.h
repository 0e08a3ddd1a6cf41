#pragma once
// Small questions about the machine that statements share: the process environment as one
// text, the installed Internet Explorer's version, and whether Windows is Windows Me or later.
#include <string>
#include <string_view>

#include "seams/registry.h"
#include "seams/system_probes.h"

namespace pkw {

// An environment block (NAME=value entries, each ended by a NUL, an empty entry after the last)
// as one text: the entries unchanged, "=C:=C:\" ones included, joined by "$NEWLINE$". A block
// without its closing empty entry ends where the text does.
std::string GetEnvironmentText(std::string_view block);

// The text value "Version" of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Internet Explorer, read
// with KEY_READ alone; '' when the key or the value is missing.
std::string GetIEVersion(IRegistry& registry);

// Windows 4.90 or later.
bool IsWinMeOrLater(const OsVersionInfo& version);

}  // namespace pkw
