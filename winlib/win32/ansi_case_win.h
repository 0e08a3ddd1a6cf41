#pragma once
// The letter case of the system's ANSI code page, asked of the system byte by byte.
#include "portable/ansi_case.h"

namespace winlib {

// CharUpperBuffA / CharLowerBuffA of each single byte, with the code page's lead bytes
// (IsDBCSLeadByte) marked and left alone.
AnsiCaseTable SystemAnsiCaseTable();

// Makes the system's table the process's: call it first thing at start, before any list or
// table is filled.
inline void UseSystemAnsiCase() { UseAnsiCaseTable(SystemAnsiCaseTable()); }

}  // namespace winlib
