#pragma once
// The setup program's wrapper over pkw.lib: listing and extracting archives with error texts
// for the user, and the default answers to the library's questions. pkw.lib is imported by
// name, so the program does not start without it.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "pkw_api.h"

namespace pkw {

using StringList = std::vector<std::string>;

// The library's four functions. The program uses the imported ones; tests may stand a spy in.
struct ArchiveLibrary {
  decltype(&::ExtractArchive) ExtractArchive;
  decltype(&::OpenListArchive) OpenListArchive;
  decltype(&::CloseListArchive) CloseListArchive;
  decltype(&::GetLastArchiveError) GetLastArchiveError;
};
const ArchiveLibrary& ImportedArchiveLibrary();
// nullptr restores the imported functions.
void SetArchiveLibrary(const ArchiveLibrary* library);

// Texts of a failed listing, by GetLastArchiveError code.
inline constexpr char kArchiveNotFoundText[] = "The archive file was not found";
inline constexpr char kIllegalPathText[] = "Illegal path used in a wildcard expression";
inline constexpr char kCannotOpenText[] = "The archive cannot be opened: unsupported archive or incorrect password";
inline constexpr char kGeneralFailureText[] = "General failure opening archive";
std::string ListErrorText(int32_t code);

// Text of a failed extraction: "#" and the code.
std::string ArchiveErrorText(int32_t code);

// Extracts the files of fileList, or, without one, every entry the listing names, into
// targetDir. flag keeps the archive's folders (mode 0); without it every file lands in
// targetDir itself. Missing callbacks are replaced by the defaults below, primed with password
// and overwriteAll. On failure answers false with errorText set.
bool ExtractArchiveEx(const std::string& archive, const std::string& password, const std::string& targetDir, bool flag,
                      bool overwriteAll, std::string& errorText, const StringList* fileList = nullptr,
                      PkwFileCallback fileCallback = nullptr, PkwOverwriteCallback overwriteCallback = nullptr,
                      PkwProgressCallback progressCallback = nullptr, PkwPasswordCallback passwordCallback = nullptr);

// Lists the archive into the lists given: names; attributes (the integer at offset 40);
// unpacked sizes (the first 64-bit number); packed sizes (the second); local modification
// times as text.
bool ListArchive(const std::string& archive, const std::string& password, std::string& errorText, StringList* names,
                 StringList* integerTexts = nullptr, StringList* firstNumberTexts = nullptr,
                 StringList* secondNumberTexts = nullptr, StringList* timeTexts = nullptr,
                 PkwPasswordCallback passwordCallback = nullptr);

// Remembered for the default callbacks; process-wide, one extraction at a time. An empty
// password is none. A password the wrapper primes itself is forgotten when its call returns.
void SetArchivePassword(std::string_view password);
void SetOverwriteAll(bool overwriteAll);

// Writes the remembered password into Dest (the library's buffer of kPkwPasswordBufferSize
// bytes), forgets it and answers 1; answers 0 when none is remembered or it would not fit.
// So the library gets the password once per extraction.
int32_t PKW_CALL DefaultPasswordCallback(char* Dest);
// kPkwOverwriteYesToAll (4) when overwriting all was asked for, else kPkwOverwriteYes (1).
int32_t PKW_CALL DefaultOverwriteCallback(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          int32_t, int32_t);
int32_t PKW_CALL DefaultFileCallback(const char* FileName, int64_t Done, int64_t Total);
int32_t PKW_CALL DefaultProgressCallback(int32_t EntryNumber, int32_t Percent);

// Local date and time of a UTC file time, through the DOS date and time (so to two seconds),
// as "YYYY-MM-DD hh:mm:ss".
std::string FileTimeToDateTime(const FILETIME& utc);

}  // namespace pkw
