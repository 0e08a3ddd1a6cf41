#include "win32/ansi_case_win.h"

#include <windows.h>

namespace winlib {

AnsiCaseTable SystemAnsiCaseTable() {
  AnsiCaseTable answers;
  for (int c = 0; c < 256; ++c) {
    const BYTE b = static_cast<BYTE>(c);
    answers.lead[c] = IsDBCSLeadByte(b) != FALSE;
    // Asked one byte at a time: a lead byte alone is never asked (the table keeps it).
    char upper = static_cast<char>(b), lower = static_cast<char>(b);
    if (!answers.lead[c]) {
      CharUpperBuffA(&upper, 1);
      CharLowerBuffA(&lower, 1);
    }
    answers.upper[c] = static_cast<unsigned char>(upper);
    answers.lower[c] = static_cast<unsigned char>(lower);
  }
  return CaseTableFromAnswers(answers);
}

}  // namespace winlib
