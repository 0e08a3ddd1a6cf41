#pragma once
// The setup log: tag lines that open and close the phases of a run (two blanks of indent per
// level), and before each installer run a header with the run's variables, properties and
// folders. On NT the file is UTF-16LE without a byte-order mark, CR LF after every line; the
// first write of a run empties it. Secrets never reach it: the values of names listed in
// MSIHIDDENPROPERTIES (";"-separated, any letter case) and of every name that holds
// "PASSWORD" are written as asterisks.
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

// "  " per level, then "<name>" or "</name>".
std::string SetupLogTag(int level, std::string_view name, bool closing = false);

// What a masked value is written as; the same whatever the value's length.
inline constexpr std::string_view kHiddenValue = "********";

// Whether the value of this name stays out of the log.
bool SetupLogHidesName(std::string_view name, std::string_view hiddenProperties);

// Name, value pairs as comma text with the hidden values masked. An odd last name is written
// without a value.
std::string SetupLogSafeCommaText(const std::vector<std::string>& pairs, std::string_view hiddenProperties);

struct InstallerRunHeader {
  std::string caption;                  // the setup's window caption
  std::string now;                      // local date and time, short date and long time format
  std::vector<std::string> variables;   // name, value pairs
  std::vector<std::string> properties;  // name, value pairs
  std::string hiddenProperties;         // the variable MSIHIDDENPROPERTIES
  std::string packagePath;
  std::string productCode;
  std::string dataDir;
  std::string mediaDir;
  std::string packageDir;
};

// The nine parts of the header, each a text that WriteUtf16Line ends with one more CR LF.
std::vector<std::string> SetupLogHeaderParts(const InstallerRunHeader& header);

}  // namespace pkw

#if defined(_WIN32)
namespace pkw {

// True until the first write of the run that finds a log name.
extern bool FirstLogWrite;

// The log's file name as the run holds it (LogFileName): the run may name another file at its
// end, so the log reads the name at each write. Handed once by the program's entry; none (the
// default) or '' writes no log.
void UseSetupLogFile(const std::string* logFileName);

// Appends one line to the log named by LogFileName; nothing when it is ''. Errors of the file
// are swallowed: the line is lost.
void WriteSetupLog(std::string_view line);

// Text + CR LF, from the ANSI code page to UTF-16LE, at the file's position (a HANDLE).
bool WriteUtf16Line(void* file, std::string_view text);

// Appends the text, as it is, to the log named by LogFileName in the log's encoding (UTF-16LE
// on NT, the ANSI code page elsewhere), creating the file when it is missing. False when
// LogFileName is '' or the file refuses the text: the text is lost.
bool AppendSetupLogText(std::wstring_view text);

// Whether the log file can be written: its folder exists, and it is a file that may be written
// (created when missing), not a folder or a device. reason says why not.
bool UsableSetupLog(const std::string& name, std::string& reason);

// The platform is Windows NT: the log is UTF-16LE there, and the installer takes a command line.
bool IsNT();

// The installer-run header into the log, creating the log's folder and file as needed; the
// file is emptied first when this is the run's first write.
void WriteSetupLogHeader(const InstallerRunHeader& header);

}  // namespace pkw
#endif
