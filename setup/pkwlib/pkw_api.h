#pragma once
// The binary interface of the archive library pkw.lib: its four stdcall exports, the records
// and callbacks they use, and the error codes GetLastArchiveError answers. Shared by the
// library and by the setup program's wrapper, so both sides agree on every offset.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define PKW_CALL __stdcall
#else
#define PKW_CALL
#endif

#if defined(_WIN32) && defined(PKW_BUILDING_LIBRARY)
#define PKW_API __declspec(dllexport)
#elif defined(_WIN32)
#define PKW_API __declspec(dllimport)
#else
#define PKW_API
#endif

extern "C" {

// Password callbacks write into a buffer of the library of this many bytes, NUL included, so a
// password is at most kPkwPasswordBufferSize - 1 bytes long.
enum : int32_t { kPkwPasswordBufferSize = 256 };

// GetLastArchiveError codes. 1001-1003 are the ones callers tell apart; the rest say why an
// extraction failed and reach the user as "#" and the number.
enum PkwError : int32_t {
  kPkwOk = 0,
  kPkwArchiveNotFound = 1001,  // no file of that name
  kPkwIllegalPath = 1002,      // the target folder or a requested name is no usable path
  kPkwCannotOpen = 1003,       // not a ZIP archive, an unsupported method or encryption, no or wrong password
  kPkwDamaged = 1004,          // truncated or inconsistent archive structure
  kPkwChecksum = 1005,         // data fails its CRC or authentication code
  kPkwUnsafeName = 1006,       // an entry would land outside the target folder or on a device
  kPkwWriteFailed = 1007,      // a folder or file in the target cannot be made or written
  kPkwStopped = 1008,          // a callback asked to stop
  kPkwNotInArchive = 1009,     // a requested name is not in the archive
  kPkwReadFailed = 1010,       // the archive exists but cannot be read
  kPkwInvalidArgument = 1011,  // null pointer, unknown mode, unknown listing handle
  kPkwOutOfMemory = 1012,
};

// FILETIME: 100 ns intervals since 1601-01-01 UTC, split in two halves.
struct PkwFileTime {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

// The members to extract: an array of Count pointers to NUL-terminated names as the listing
// gave them.
struct TSZW_TARGETFILES {
  char** Files;
  int32_t Count;
};

// One entry of a listing, 48 bytes on both widths.
struct TSZW_ARCHIVEENTRY {
  const char* FileName;                // folder inside the archive with "\" separators, no trailing "\"
  alignas(8) int64_t Size;             // uncompressed bytes
  alignas(8) int64_t PackedSize;       // bytes stored in the archive
  alignas(8) int64_t Reserved;         // 0
  alignas(8) PkwFileTime ModifiedUtc;  // last write time
  int32_t Attributes;                  // Windows file attributes (0x10 for a folder)
  int32_t Crc32;                       // as recorded; 0 for AE-2 encrypted entries
};

static_assert(sizeof(PkwFileTime) == 8);
static_assert(sizeof(TSZW_ARCHIVEENTRY) == 48);
static_assert(offsetof(TSZW_ARCHIVEENTRY, FileName) == 0);
static_assert(offsetof(TSZW_ARCHIVEENTRY, Size) == 8);
static_assert(offsetof(TSZW_ARCHIVEENTRY, PackedSize) == 16);
static_assert(offsetof(TSZW_ARCHIVEENTRY, ModifiedUtc) == 32);
static_assert(offsetof(TSZW_ARCHIVEENTRY, Attributes) == 40);

// Writes a password of at most kPkwPasswordBufferSize - 1 bytes and its NUL into Dest and
// answers 1, or answers 0 when there is none.
typedef int32_t(PKW_CALL* PkwPasswordCallback)(char* Dest);
// Before each entry, about every MiB within one, and once at the end with Done = Total. Done
// and Total count the bytes of the whole extraction plus one per entry, so Total > 0 whenever
// it is called. 0 stops (a half-written file is removed).
typedef int32_t(PKW_CALL* PkwFileCallback)(const char* FileName, int64_t Done, int64_t Total);
// Alongside the file callback: the entry's position in the extraction (from 0) and the
// percentage of that entry done. Any answer other than 1 stops.
typedef int32_t(PKW_CALL* PkwProgressCallback)(int32_t EntryNumber, int32_t Percent);
// A target file exists: its size and time, then the entry's size and time (each low and high
// half), the entry's position in the extraction and 0. Answers kPkwOverwrite...; anything
// else stops.
typedef int32_t(PKW_CALL* PkwOverwriteCallback)(int32_t ExistingSizeLow, int32_t ExistingSizeHigh,
                                                int32_t ExistingTimeLow, int32_t ExistingTimeHigh, int32_t NewSizeLow,
                                                int32_t NewSizeHigh, int32_t NewTimeLow, int32_t NewTimeHigh,
                                                int32_t EntryNumber, int32_t Reserved);

enum PkwOverwriteAnswer : int32_t {
  kPkwOverwriteStop = 0,
  kPkwOverwriteYes = 1,
  kPkwOverwriteNo = 2,
  kPkwOverwriteNoToAll = 3,
  kPkwOverwriteYesToAll = 4,
};

// Modes of ExtractArchive.
enum PkwExtractMode : int32_t {
  kPkwKeepFolders = 0,  // entries land in their folders below the target
  kPkwFlat = 1,         // every file lands in the target itself; folder entries are skipped
};

// Extracts the named members into TargetDir (made when missing). Password, when not empty, is
// used for encrypted entries; otherwise PasswordCallback is asked once. Reserved is 1. Answers
// nonzero on success.
PKW_API int32_t PKW_CALL ExtractArchive(const char* ArchiveName, int32_t Reserved, const char* TargetDir,
                                        const TSZW_TARGETFILES* Files, int32_t Mode, const char* Password,
                                        PkwPasswordCallback PasswordCallback, PkwFileCallback FileCallback,
                                        PkwProgressCallback ProgressCallback, PkwOverwriteCallback OverwriteCallback);

// Lists the archive; the entries stay valid until CloseListArchive. A password is needed only
// when the archive holds encrypted entries, and is checked against the first one of them.
// The three Unused arguments are 0. Answers 0 on failure.
PKW_API void* PKW_CALL OpenListArchive(const char* ArchiveName, int32_t Reserved, PkwPasswordCallback PasswordCallback,
                                       void* Unused1, void* Unused2, void* Unused3, const char* Password,
                                       TSZW_ARCHIVEENTRY** Entries, int32_t* Count);

PKW_API void PKW_CALL CloseListArchive(void* Handle);

// The code of the last failed call in this process (kPkwOk when none failed yet).
PKW_API int32_t PKW_CALL GetLastArchiveError();

}  // extern "C"
