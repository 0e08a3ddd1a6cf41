#pragma once
// Extraction as a sequence: pick the entries, check every name before anything is written,
// get and check the password once, then unpack entry by entry into a target that only ever
// sees checked path segments. The target and the caller's answers are interfaces, so the
// same driver runs against the Windows file system in pkw.lib and against fakes in tests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "entry_name.h"
#include "pkw_api.h"
#include "zip_crypto.h"
#include "zip_reader.h"

namespace pkwlib {

struct ExistingFile {
  uint64_t size = 0;
  uint64_t modifiedUtc = 0;
};

// A file being written. Destroyed without Commit, it removes what was written.
class OutputFile : public ByteSink {
 public:
  virtual void Commit(uint64_t modifiedUtc) = 0;
};

// A folder tree below one root. Segments are already checked names (see CheckEntryName); the
// target still makes sure the path it builds from them stays below its root.
class ExtractTarget {
 public:
  virtual ~ExtractTarget() = default;
  // Makes the root folder with its parents. Called once every name and the password have
  // passed their checks, so a refused archive leaves no trace.
  virtual void MakeRoot() = 0;
  // Makes the folder and its parents. Throws ZipError: kPkwUnsafeName when a step would leave
  // the root, kPkwWriteFailed when it cannot be made (a file is in the way, no access).
  virtual void MakeFolder(const std::vector<std::string>& segments) = 0;
  // The file at that place, or nothing; throws kPkwWriteFailed when a folder is in the way.
  virtual std::optional<ExistingFile> FindFile(const std::vector<std::string>& segments) = 0;
  // Creates or replaces the file; its folder exists.
  virtual std::unique_ptr<OutputFile> CreateOutput(const std::vector<std::string>& segments) = 0;
};

class ExtractEvents {
 public:
  virtual ~ExtractEvents() = default;
  // Asked at most once, when the first encrypted entry needs a password.
  virtual std::optional<std::string> AskPassword() = 0;
  // Before each entry (index into the archive's entries; number counts from 0 in extraction
  // order), about every MiB within it, and once at the end with done == total. Done and total
  // count bytes plus one per entry. False stops the extraction (the final call's answer does
  // not matter).
  virtual bool Progress(size_t index, size_t number, uint64_t done, uint64_t total, int percent) = 0;
  virtual PkwOverwriteAnswer AskOverwrite(const ExistingFile& existing, const ZipEntry& entry, size_t number) = 0;
};

// Checks what a listing promises: every entry can be unpacked, and when any is encrypted, the
// password (given, else asked) fits the first encrypted entry. Answers the password (empty
// when none was needed). Throws ZipError kPkwCannotOpen otherwise.
std::string CheckArchiveOpens(const ZipArchive& archive, CryptoProvider* crypto, const std::string& password,
                              ExtractEvents& events);

// Indices of the entries whose listed name is one of the requested ones, in archive order.
// Throws kPkwIllegalPath for an empty name or one with wildcards, kPkwNotInArchive for a
// name no entry has.
std::vector<size_t> SelectEntries(const std::vector<std::string>& listedNames,
                                  const std::vector<std::string>& requested);

struct ExtractOptions {
  bool flat = false;     // drop the entries' folders
  std::string password;  // used when not empty; else ExtractEvents::AskPassword
  CryptoProvider* crypto = nullptr;
};

// Throws ZipError; files already complete stay, a half-written one is removed.
void ExtractEntries(const ZipArchive& archive, const std::vector<size_t>& selection, const ExtractOptions& options,
                    ExtractTarget& target, ExtractEvents& events);

}  // namespace pkwlib
