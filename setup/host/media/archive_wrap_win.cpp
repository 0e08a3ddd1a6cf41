/*
 * Wraps the archive library's listing and extraction for the setup program, turning its error
 * codes into texts and filling in callbacks the caller left out. Every call goes through
 * g_library, which points at the imported functions unless SetArchiveLibrary installed another
 * set. The library's callbacks carry no context, so the default password and overwrite callbacks
 * read a password and an overwrite choice kept in this file's globals under one lock. When no
 * password callback is given, ListArchive and ExtractArchiveEx prime that password for the length
 * of the call. Both a failure the library reports and a RuntimeError raised inside come back as
 * false with errorText set.
 */
#include "media/archive_wrap_win.h"

#include <cstring>
#include <optional>

#include "portable/number_text.h"
#include "portable/scope_exit.h"
#include "portable/threads.h"
#include "portable/runtime_error.h"

namespace pkw {

namespace {

// The imported functions in ArchiveLibrary's member order.
const ArchiveLibrary kImported = {&::ExtractArchive, &::OpenListArchive, &::CloseListArchive, &::GetLastArchiveError};
// The imported functions, or a test's stand-in for them (SetArchiveLibrary).
const ArchiveLibrary* g_library = &kImported;

// What the archive library's callbacks answer: they carry no context of their own, so the
// remembered password and overwrite choice live here, under their lock.
winlib::Lock g_rememberedLock;
// Unset means no password; SetArchivePassword never stores an empty one.
std::optional<std::string> g_password;
bool g_overwriteAll = false;

void Forget(std::optional<std::string>& password) {
  // The characters are overwritten before release so the password does not linger in freed memory.
  if (password) SecureZeroMemory(password->data(), password->size());
  password.reset();
}

// Stands the default password callback in for a missing one, primed with the password, and
// forgets the password when the answered guard ends: the library may never have asked for it.
[[nodiscard]] auto PrimedPassword(PkwPasswordCallback& callback, const std::string& password) {
  // Only a missing callback is replaced; a caller's own callback leaves the remembered password
  // untouched.
  const bool primed = !callback;
  if (primed) {
    SetArchivePassword(password);
    callback = DefaultPasswordCallback;
  }
  // The guard must be held for the length of the call; it clears the password only when this call
  // primed it.
  return winlib::ScopeExit([primed] {
    if (primed) SetArchivePassword("");
  });
}

}  // namespace

const ArchiveLibrary& ImportedArchiveLibrary() { return kImported; }
void SetArchiveLibrary(const ArchiveLibrary* library) { g_library = library ? library : &kImported; }

std::string ListErrorText(int32_t code) {
  switch (code) {
    case kPkwArchiveNotFound:
      return kArchiveNotFoundText;
    case kPkwIllegalPath:
      return kIllegalPathText;
    case kPkwCannotOpen:
      return kCannotOpenText;
    default:
      return kGeneralFailureText;
  }
}

// Code 5, for example, gives "#5".
std::string ArchiveErrorText(int32_t code) { return "#" + std::to_string(code); }

void SetArchivePassword(std::string_view password) {
  winlib::LockGuard lock(g_rememberedLock);
  Forget(g_password);
  if (!password.empty()) g_password = std::string(password);
}

void SetOverwriteAll(bool overwriteAll) {
  winlib::LockGuard lock(g_rememberedLock);
  g_overwriteAll = overwriteAll;
}

int32_t PKW_CALL DefaultPasswordCallback(char* Dest) {
  winlib::LockGuard lock(g_rememberedLock);
  // With no password remembered, or no buffer, the library is told there is none.
  if (!g_password || !Dest) return 0;
  // Strictly less than leaves room for the terminating zero: a buffer of N bytes takes at most N-1
  // characters, copied with the zero.
  const bool fits = g_password->size() < static_cast<size_t>(kPkwPasswordBufferSize);
  if (fits) std::memcpy(Dest, g_password->c_str(), g_password->size() + 1);
  // Forgotten even when it did not fit, so a second request answers 0.
  Forget(g_password);
  return fits ? 1 : 0;
}

int32_t PKW_CALL DefaultOverwriteCallback(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          int32_t, int32_t) {
  winlib::LockGuard lock(g_rememberedLock);
  // The arguments are ignored; every question gets the same answer.
  return g_overwriteAll ? kPkwOverwriteYesToAll : kPkwOverwriteYes;
}

// 1 tells the library to go on.
int32_t PKW_CALL DefaultFileCallback(const char*, int64_t, int64_t) { return 1; }
int32_t PKW_CALL DefaultProgressCallback(int32_t, int32_t) { return 1; }

std::string FileTimeToDateTime(const FILETIME& utc) {
  FILETIME local{}, rounded{};
  WORD dosDate = 0, dosTime = 0;
  SYSTEMTIME st{};
  // Going through the DOS date and time keeps even seconds only, so 10:15:37 local shows as
  // 10:15:36; times the DOS format cannot hold give an empty text.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &dosDate, &dosTime) ||
      !DosDateTimeToFileTime(dosDate, dosTime, &rounded) || !FileTimeToSystemTime(&rounded, &st))
    return {};
  using winlib::DecimalText;
  return DecimalText(st.wYear, 4) + "-" + DecimalText(st.wMonth, 2) + "-" + DecimalText(st.wDay, 2) + " " +
         DecimalText(st.wHour, 2) + ":" + DecimalText(st.wMinute, 2) + ":" + DecimalText(st.wSecond, 2);
}

bool ListArchive(const std::string& archive, const std::string& password, std::string& errorText, StringList* names,
                 StringList* integerTexts, StringList* firstNumberTexts, StringList* secondNumberTexts,
                 StringList* timeTexts, PkwPasswordCallback passwordCallback) {
  // The outputs are emptied first, so a failed listing leaves nothing stale in them.
  errorText.clear();
  for (StringList* list : {names, integerTexts, firstNumberTexts, secondNumberTexts, timeTexts})
    if (list) list->clear();
  try {
    // Primed before the open and held until the copying ends, so the password is there whenever
    // the library asks.
    const auto primed = PrimedPassword(passwordCallback, password);
    const ArchiveLibrary& library = *g_library;
    TSZW_ARCHIVEENTRY* entries = nullptr;
    int32_t count = 0;
    void* handle = library.OpenListArchive(archive.c_str(), 0, passwordCallback, nullptr, nullptr, nullptr,
                                           password.c_str(), &entries, &count);
    if (!handle) {
      errorText = ListErrorText(library.GetLastArchiveError());
      return false;
    }
    // Closed however the copying ends.
    const winlib::ScopeExit closer([&library, handle] { library.CloseListArchive(handle); });
    for (int32_t i = 0; i < count; ++i) {
      const TSZW_ARCHIVEENTRY& e = entries[i];
      if (names) names->emplace_back(e.FileName ? e.FileName : "");
      if (integerTexts) integerTexts->push_back(std::to_string(e.Attributes));
      if (firstNumberTexts) firstNumberTexts->push_back(std::to_string(e.Size));
      if (secondNumberTexts) secondNumberTexts->push_back(std::to_string(e.PackedSize));
      if (timeTexts)
        timeTexts->push_back(FileTimeToDateTime(FILETIME{e.ModifiedUtc.dwLowDateTime, e.ModifiedUtc.dwHighDateTime}));
    }
    return true;
  } catch (const winlib::RuntimeError& e) {  // the class library's errors
    errorText = e.what();
    return false;
  }
}

bool ExtractArchiveEx(const std::string& archive, const std::string& password, const std::string& targetDir, bool flag,
                      bool overwriteAll, std::string& errorText, const StringList* fileList,
                      PkwFileCallback fileCallback, PkwOverwriteCallback overwriteCallback,
                      PkwProgressCallback progressCallback, PkwPasswordCallback passwordCallback) {
  errorText.clear();
  try {
    StringList listed;
    // Without a list, every entry is listed first with the same password and callback, and a
    // failed listing's text is returned.
    if (!fileList) {
      if (!ListArchive(archive, password, errorText, &listed, nullptr, nullptr, nullptr, nullptr, passwordCallback))
        return false;
      fileList = &listed;
    }
    // The library takes writable name pointers; these copies live until it returns.
    StringList copies(*fileList);
    std::vector<char*> pointers;
    pointers.reserve(copies.size());
    // The pointers point into copies, which is not resized afterwards, so they stay valid.
    for (std::string& name : copies) pointers.push_back(name.data());
    TSZW_TARGETFILES files{pointers.data(), static_cast<int32_t>(pointers.size())};

    // Primed again here because the listing above already forgot the password it primed for
    // itself.
    const auto primed = PrimedPassword(passwordCallback, password);
    if (!overwriteCallback) {
      // The overwrite choice stays remembered after the call returns.
      SetOverwriteAll(overwriteAll);
      overwriteCallback = DefaultOverwriteCallback;
    }
    if (!progressCallback) progressCallback = DefaultProgressCallback;
    if (!fileCallback) fileCallback = DefaultFileCallback;

    const ArchiveLibrary& library = *g_library;
    // flag selects kPkwKeepFolders, otherwise kPkwFlat.
    if (library.ExtractArchive(archive.c_str(), 1, targetDir.c_str(), &files, flag ? kPkwKeepFolders : kPkwFlat,
                               password.c_str(), passwordCallback, fileCallback, progressCallback, overwriteCallback))
      return true;
    errorText = ArchiveErrorText(library.GetLastArchiveError());
    return false;
  } catch (const winlib::RuntimeError& e) {  // the class library's errors
    errorText = e.what();
    return false;
  }
}

}  // namespace pkw
