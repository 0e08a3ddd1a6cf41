// The four exports of pkw.lib. Each turns the C arguments into the portable extraction
// calls, catches every failure at the boundary (nothing may unwind into the caller) and
// leaves its code for GetLastArchiveError. Its process-detach notice is passed on to the
// program that loaded it.
#include <windows.h>

#include <atomic>
#include <new>
#include <optional>
#include <set>

#include "cng_crypto_win.h"
#include "extract.h"
#include "pkw_api.h"
#include "portable/threads.h"
#include "target_win.h"
#include "text_win.h"
#include "zip_error.h"

using namespace pkwlib;

namespace {

// The exports' last error, as GetLastArchiveError hands it out: the DLL's callers pass no state.
std::atomic<int32_t> g_lastError{kPkwOk};

struct Listing {
  std::vector<std::string> names;
  std::vector<TSZW_ARCHIVEENTRY> entries;
};

// The listings handed out by OpenListArchive, for any thread of the process.
winlib::Lock g_listingsLock;
std::set<Listing*> g_listings;  // live handles, so a stale or foreign one is refused

// The entry's name as the listing shows it: "\" separators, no trailing "\", ANSI.
std::string ListedName(const ZipEntry& e) {
  std::string name = Utf8ToAnsi(e.name);
  for (char& c : name)
    if (c == '/') c = '\\';
  while (!name.empty() && name.back() == '\\') name.pop_back();
  return name;
}

std::vector<std::string> ListedNames(const ZipArchive& archive) {
  std::vector<std::string> names;
  names.reserve(archive.Entries().size());
  for (const ZipEntry& e : archive.Entries()) names.push_back(ListedName(e));
  return names;
}

ZipOpenOptions OpenOptions() {
  ZipOpenOptions options;
  options.decodeLegacyName = OemToUtf8;
  return options;
}

std::string PasswordArgument(const char* password) { return password ? std::string(password) : std::string(); }

// The exports' callbacks behind the portable extraction's questions.
class CallbackEvents : public ExtractEvents {
 public:
  CallbackEvents(PkwPasswordCallback password, PkwFileCallback file, PkwProgressCallback progress,
                 PkwOverwriteCallback overwrite, const std::vector<std::string>* names)
      : password_(password), file_(file), progress_(progress), overwrite_(overwrite), names_(names) {}

  std::optional<std::string> AskPassword() override {
    if (!password_) return std::nullopt;
    char buffer[kPkwPasswordBufferSize] = {};
    int32_t answer = password_(buffer);
    buffer[kPkwPasswordBufferSize - 1] = '\0';
    std::optional<std::string> result;
    if (answer == 1) result = std::string(buffer);
    SecureZeroMemory(buffer, sizeof buffer);
    return result;
  }

  bool Progress(size_t index, size_t number, uint64_t done, uint64_t total, int percent) override {
    bool goOn = true;
    if (file_) {
      const std::string& name = (*names_)[index];
      goOn = file_(name.c_str(), static_cast<int64_t>(done), static_cast<int64_t>(total)) != 0;
    }
    if (progress_) goOn = progress_(static_cast<int32_t>(number), percent) == 1 && goOn;
    return goOn;
  }

  PkwOverwriteAnswer AskOverwrite(const ExistingFile& existing, const ZipEntry& entry, size_t number) override {
    if (!overwrite_) return kPkwOverwriteYes;
    auto lo = [](uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    auto hi = [](uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v >> 32)); };
    return static_cast<PkwOverwriteAnswer>(overwrite_(
        lo(existing.size), hi(existing.size), lo(existing.modifiedUtc), hi(existing.modifiedUtc), lo(entry.size),
        hi(entry.size), lo(entry.modifiedUtc), hi(entry.modifiedUtc), static_cast<int32_t>(number), 0));
  }

 private:
  PkwPasswordCallback password_;
  PkwFileCallback file_;
  PkwProgressCallback progress_;
  PkwOverwriteCallback overwrite_;
  const std::vector<std::string>* names_;
};

// Runs body, answering its result, or records the failure's code and answers failed.
template <class T, class Body>
T Guarded(T failed, Body body) {
  try {
    T result = body();
    return result;
  } catch (const ZipError& e) {
    g_lastError = e.code();
  } catch (const std::bad_alloc&) {
    g_lastError = kPkwOutOfMemory;
  } catch (const std::exception&) {
    g_lastError = kPkwDamaged;
  } catch (...) {
    g_lastError = kPkwDamaged;
  }
  return failed;
}

// The CNG providers, opened by a call that meets an encrypted entry. Per call, not a function
// static: its thread-safe first use would bring the POSIX thread library into pkw.lib.
CngCrypto* CryptoFor(bool encrypted, std::optional<CngCrypto>& crypto) {
  if (!encrypted) return nullptr;
  return &crypto.emplace();
}

}  // namespace

extern "C" {

PKW_API int32_t PKW_CALL ExtractArchive(const char* ArchiveName, int32_t /*Reserved*/, const char* TargetDir,
                                        const TSZW_TARGETFILES* Files, int32_t Mode, const char* Password,
                                        PkwPasswordCallback PasswordCallback, PkwFileCallback FileCallback,
                                        PkwProgressCallback ProgressCallback, PkwOverwriteCallback OverwriteCallback) {
  return Guarded<int32_t>(0, [&]() -> int32_t {
    if (!ArchiveName || !Files || Files->Count < 0 || (Files->Count > 0 && !Files->Files) ||
        (Mode != kPkwKeepFolders && Mode != kPkwFlat))
      Fail(kPkwInvalidArgument, "invalid argument");
    if (!TargetDir || !*TargetDir) Fail(kPkwIllegalPath, "no target folder");
    std::vector<std::string> requested;
    requested.reserve(static_cast<size_t>(Files->Count));
    for (int32_t i = 0; i < Files->Count; ++i) requested.emplace_back(Files->Files[i] ? Files->Files[i] : "");

    Win32FileSource source(AnsiToWide(ArchiveName));
    ZipArchive archive(source, OpenOptions());
    const std::vector<std::string> names = ListedNames(archive);
    const std::vector<size_t> selection = SelectEntries(names, requested);
    Win32Target target(AnsiToWide(TargetDir));

    CallbackEvents events(PasswordCallback, FileCallback, ProgressCallback, OverwriteCallback, &names);
    ExtractOptions options;
    options.flat = Mode == kPkwFlat;
    options.password = PasswordArgument(Password);
    bool encrypted = false;
    for (size_t i : selection) encrypted = encrypted || archive.Entries()[i].encrypted;
    std::optional<CngCrypto> crypto;
    options.crypto = CryptoFor(encrypted, crypto);
    ExtractEntries(archive, selection, options, target, events);
    return 1;
  });
}

PKW_API void* PKW_CALL OpenListArchive(const char* ArchiveName, int32_t /*Reserved*/,
                                       PkwPasswordCallback PasswordCallback, void* /*Unused1*/, void* /*Unused2*/,
                                       void* /*Unused3*/, const char* Password, TSZW_ARCHIVEENTRY** Entries,
                                       int32_t* Count) {
  if (Entries) *Entries = nullptr;
  if (Count) *Count = 0;
  return Guarded<void*>(nullptr, [&]() -> void* {
    if (!ArchiveName || !Entries || !Count) Fail(kPkwInvalidArgument, "invalid argument");
    Win32FileSource source(AnsiToWide(ArchiveName));
    ZipArchive archive(source, OpenOptions());
    if (archive.Entries().size() > INT32_MAX) Fail(kPkwDamaged, "too many entries");
    bool encrypted = false;
    for (const ZipEntry& e : archive.Entries()) encrypted = encrypted || e.encrypted;
    CallbackEvents events(PasswordCallback, nullptr, nullptr, nullptr, nullptr);
    std::optional<CngCrypto> crypto;
    CheckArchiveOpens(archive, CryptoFor(encrypted, crypto), PasswordArgument(Password), events);

    auto listing = std::make_unique<Listing>();
    listing->names = ListedNames(archive);
    listing->entries.reserve(archive.Entries().size());
    for (size_t i = 0; i < archive.Entries().size(); ++i) {
      const ZipEntry& e = archive.Entries()[i];
      TSZW_ARCHIVEENTRY r{};
      r.FileName = listing->names[i].c_str();
      r.Size = static_cast<int64_t>(e.size);
      r.PackedSize = static_cast<int64_t>(e.compressedSize);
      r.ModifiedUtc = {static_cast<uint32_t>(e.modifiedUtc), static_cast<uint32_t>(e.modifiedUtc >> 32)};
      r.Attributes = static_cast<int32_t>(e.windowsAttributes);
      r.Crc32 = static_cast<int32_t>(e.crc);
      listing->entries.push_back(r);
    }
    *Entries = listing->entries.data();
    *Count = static_cast<int32_t>(listing->entries.size());
    winlib::LockGuard lock(g_listingsLock);
    g_listings.insert(listing.get());
    return listing.release();
  });
}

PKW_API void PKW_CALL CloseListArchive(void* Handle) {
  auto* listing = static_cast<Listing*>(Handle);
  {
    winlib::LockGuard lock(g_listingsLock);
    if (!g_listings.erase(listing)) {
      g_lastError = kPkwInvalidArgument;
      return;
    }
  }
  delete listing;
}

PKW_API int32_t PKW_CALL GetLastArchiveError() { return g_lastError; }

}  // extern "C"

// The program's own code runs nothing when a library it loaded calls ExitProcess: the system
// tells only the libraries. The setup program, which imports this one for the whole run,
// exports "PkwProcessEnding" to be told too; a program without it is left alone. Only at the
// process's end (reserved not null), never on an unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved) {
    using Notice = void (*)();
    if (const auto notice = reinterpret_cast<Notice>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "PkwProcessEnding"))))
      notice();
  }
  return TRUE;
}
