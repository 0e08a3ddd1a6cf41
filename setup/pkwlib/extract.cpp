/*
 * Drives extraction in three phases. A planning pass checks support and the name of every selected
 * entry and totals the progress budget. Then the password is obtained and checked once against the
 * first encrypted entry. Only after that is the target root made and are entries written one by
 * one. ProgressSink sits between the decoder and each output file to report progress and let the
 * caller stop. CheckArchiveOpens and SelectEntries apply the same support and password rules
 * before any extraction.
 */
#include "extract.h"

#include <unordered_map>

#include "zip_error.h"

namespace pkwlib {

namespace {

// 1 << 20 = 1048576 bytes between progress reports within one entry.
constexpr uint64_t kProgressStep = 1 << 20;

struct PlannedEntry {
  size_t index;
  EntryPath path;
};

// A given password wins; otherwise the caller is asked, and an absent or empty answer fails as
// kPkwCannotOpen.
std::string ObtainPassword(const std::string& given, ExtractEvents& events) {
  if (!given.empty()) return given;
  std::optional<std::string> asked = events.AskPassword();
  if (!asked || asked->empty()) Fail(kPkwCannotOpen, "the archive is encrypted and no password was given");
  return *asked;
}

// Hands bytes on to the file and reports progress about every MiB.
class ProgressSink : public ByteSink {
 public:
  ProgressSink(ByteSink& out, ExtractEvents& events, const ZipEntry& entry, size_t index, size_t number, uint64_t done,
               uint64_t total)
      : out_(out), events_(events), entry_(entry), index_(index), number_(number), done_(done), total_(total) {}
  void Write(const void* data, size_t n) override {
    out_.Write(data, n);
    written_ += n;
    if (written_ - reported_ >= kProgressStep) {
      reported_ = written_;
      // The entry's own percentage: 2 MiB written of a 4 MiB entry gives 50; an entry of size 0
      // reports 100 rather than dividing by zero.
      int percent = entry_.size ? static_cast<int>(written_ * 100 / entry_.size) : 100;
      // done_ is the total before this entry, so the caller sees the progress of the whole
      // extraction.
      if (!events_.Progress(index_, number_, done_ + written_, total_, percent))
        Fail(kPkwStopped, "stopped by the caller");
    }
  }

 private:
  ByteSink& out_;
  ExtractEvents& events_;
  const ZipEntry& entry_;
  size_t index_, number_;
  uint64_t done_, total_, written_ = 0, reported_ = 0;
};

}  // namespace

std::string CheckArchiveOpens(const ZipArchive& archive, CryptoProvider* crypto, const std::string& password,
                              ExtractEvents& events) {
  const ZipEntry* firstEncrypted = nullptr;
  for (const ZipEntry& e : archive.Entries()) {
    RequireSupported(e, crypto);
    // Every entry is checked for support, not only the encrypted ones.
    if (e.encrypted && !firstEncrypted) firstEncrypted = &e;
  }
  if (!firstEncrypted) return {};
  std::string pw = ObtainPassword(password, events);
  // Only the first encrypted entry is tested; later encrypted entries are decoded with the same
  // password without a separate check here.
  if (!PasswordMatches(archive, *firstEncrypted, *crypto, pw)) Fail(kPkwCannotOpen, "wrong password");
  return pw;
}

std::vector<size_t> SelectEntries(const std::vector<std::string>& listedNames,
                                  const std::vector<std::string>& requested) {
  // Duplicate requested names collapse into one key; every listed entry whose name matches is
  // selected, so two entries listed under one name are both chosen.
  std::unordered_map<std::string, bool> wanted;  // name -> matched
  for (const std::string& name : requested) {
    if (name.empty() || name.find_first_of("*?") != std::string::npos)
      Fail(kPkwIllegalPath, "illegal member name \"" + name + "\"");
    wanted.emplace(name, false);
  }
  std::vector<size_t> selection;
  for (size_t i = 0; i < listedNames.size(); ++i) {
    auto it = wanted.find(listedNames[i]);
    if (it == wanted.end()) continue;
    it->second = true;
    selection.push_back(i);
  }
  // Fails on the first unmatched name in the map's iteration order, which is unspecified.
  for (const auto& [name, matched] : wanted)
    if (!matched) Fail(kPkwNotInArchive, "\"" + name + "\" is not in the archive");
  return selection;
}

void ExtractEntries(const ZipArchive& archive, const std::vector<size_t>& selection, const ExtractOptions& options,
                    ExtractTarget& target, ExtractEvents& events) {
  const auto& entries = archive.Entries();

  // Every name is checked before the first byte is written.
  std::vector<PlannedEntry> plan;
  uint64_t total = 0;
  const ZipEntry* firstEncrypted = nullptr;
  for (size_t index : selection) {
    const ZipEntry& e = entries.at(index);
    RequireSupported(e, options.crypto);
    PlannedEntry p{index, {}};
    NameVerdict verdict = CheckEntryName(e.name, p.path);
    if (verdict != NameVerdict::Safe)
      Fail(kPkwUnsafeName, "unsafe entry name \"" + e.name + "\": " + NameVerdictText(verdict));
    // A folder is recognised by the entry's flag or by a trailing separator; flat mode skips
    // folders entirely.
    if (e.folder || p.path.folder) {
      if (options.flat) continue;
      p.path.folder = true;
    } else if (options.flat) {
      // Flat mode keeps only the last segment: "a/b/c.txt" lands as "c.txt".
      p.path.segments.erase(p.path.segments.begin(), p.path.segments.end() - 1);
    }
    if (e.encrypted && !firstEncrypted) firstEncrypted = &e;
    // Each entry counts its size plus one, so folders and empty files still advance progress; a
    // 10-byte file plus a folder total 12.
    total += (p.path.folder ? 0 : e.size) + 1;
    plan.push_back(std::move(p));
  }

  std::string password;
  if (firstEncrypted) {
    password = ObtainPassword(options.password, events);
    if (!PasswordMatches(archive, *firstEncrypted, *options.crypto, password)) Fail(kPkwCannotOpen, "wrong password");
  }

  // Made only now, so a refused name or a wrong password leaves nothing on disk.
  target.MakeRoot();
  EntryDecoder decoder;
  std::optional<bool> overwriteAll;  // set by "yes to all" or "no to all"
  uint64_t done = 0;
  for (size_t number = 0; number < plan.size(); ++number) {
    const PlannedEntry& p = plan[number];
    const ZipEntry& e = entries[p.index];
    if (!events.Progress(p.index, number, done, total, 0)) Fail(kPkwStopped, "stopped by the caller");
    const uint64_t step = (p.path.folder ? 0 : e.size) + 1;
    if (p.path.folder) {
      target.MakeFolder(p.path.segments);
      done += step;
      continue;
    }
    // A file's parent folders are made even when no folder entry names them.
    if (p.path.segments.size() > 1) target.MakeFolder({p.path.segments.begin(), p.path.segments.end() - 1});
    if (auto existing = target.FindFile(p.path.segments)) {
      bool overwrite;
      if (overwriteAll) {
        overwrite = *overwriteAll;
      } else {
        // Any answer outside the four listed, kPkwOverwriteStop included, ends the extraction.
        switch (events.AskOverwrite(*existing, e, number)) {
          case kPkwOverwriteYes:
            overwrite = true;
            break;
          case kPkwOverwriteNo:
            overwrite = false;
            break;
          case kPkwOverwriteYesToAll:
            overwrite = true, overwriteAll = true;
            break;
          case kPkwOverwriteNoToAll:
            overwrite = false, overwriteAll = false;
            break;
          default:
            Fail(kPkwStopped, "stopped at an existing file");
        }
      }
      // A skipped file still advances done by its full step, so the final total still matches.
      if (!overwrite) {
        done += step;
        continue;
      }
    }
    std::unique_ptr<OutputFile> out = target.CreateOutput(p.path.segments);
    ProgressSink sink(*out, events, e, p.index, number, done, total);
    decoder.Decode(archive, e, sink, options.crypto, password);
    // Committed only after Decode returns; a throw from Decode or from the sink destroys out
    // uncommitted, which removes the partial file.
    out->Commit(e.modifiedUtc);
    done += step;
  }
  // The closing report uses the last planned entry, and its answer is ignored.
  if (!plan.empty()) events.Progress(plan.back().index, plan.size() - 1, total, total, 100);
}

}  // namespace pkwlib
