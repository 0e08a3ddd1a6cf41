// The extraction sequence against an in-memory target: names checked before any write,
// folders kept or dropped, progress over the whole run, overwrite answers, the password asked
// once, and a failed entry leaving nothing half-written.
#include "extract.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fake_crypto.h"
#include "zip_error.h"
#include "zip_test_util.h"

using namespace pkwlib;
using namespace pkwtest;

namespace {

// Joins segments with forward slashes so that paths can serve as map keys; an empty list gives an
// empty string.
std::string Join(const std::vector<std::string>& segments) {
  std::string path;
  for (const auto& s : segments) path += (path.empty() ? "" : "/") + s;
  return path;
}

// In-memory ExtractTarget. files and folders hold what was committed or made, and log records the
// root, folder, create and discard steps in call order. Tests can therefore check both the result
// and that nothing at all was touched.
class FakeTarget : public ExtractTarget {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::vector<std::string> log;

  void MakeRoot() override { log.push_back("root"); }
  void MakeFolder(const std::vector<std::string>& segments) override {
    folders.insert(Join(segments));
    log.push_back("folder " + Join(segments));
  }
  // An existing file is reported with its content length as the first field and zero as the
  // second; AskOverwrite receives this record.
  std::optional<ExistingFile> FindFile(const std::vector<std::string>& segments) override {
    auto it = files.find(Join(segments));
    if (it == files.end()) return std::nullopt;
    return ExistingFile{it->second.size(), 0};
  }
  std::unique_ptr<OutputFile> CreateOutput(const std::vector<std::string>& segments) override {
    // Output buffers the writes and stores them in files only on Commit. Destroyed without Commit,
    // it logs a discard, which is how tests see that a failed or stopped entry left nothing
    // behind.
    struct Output : OutputFile {
      FakeTarget* target;
      std::string path, data;
      bool committed = false;
      void Write(const void* p, size_t n) override { data.append(static_cast<const char*>(p), n); }
      void Commit(uint64_t) override {
        target->files[path] = data;
        committed = true;
      }
      ~Output() override {
        if (!committed) target->log.push_back("discard " + path);
      }
    };
    auto out = std::make_unique<Output>();
    out->target = this;
    out->path = Join(segments);
    log.push_back("create " + out->path);
    return out;
  }
};

struct ProgressCall {
  size_t index, number;
  uint64_t done, total;
};

// Scripted ExtractEvents: counts password and overwrite questions, records every progress call,
// and answers from prepared values.
class ScriptedEvents : public ExtractEvents {
 public:
  std::optional<std::string> password;
  int passwordAsked = 0;
  std::vector<ProgressCall> progress;
  size_t stopAtCall = SIZE_MAX;  // answer false to this progress call (from 0)
  std::vector<PkwOverwriteAnswer> answers;
  int overwriteAsked = 0;

  std::optional<std::string> AskPassword() override {
    ++passwordAsked;
    return password;
  }
  bool Progress(size_t index, size_t number, uint64_t done, uint64_t total, int) override {
    progress.push_back({index, number, done, total});
    // Answers false exactly on the call whose zero-based index equals stopAtCall; SIZE_MAX is
    // never reached, so by default the run goes on.
    return progress.size() - 1 != stopAtCall;
  }
  PkwOverwriteAnswer AskOverwrite(const ExistingFile&, const ZipEntry&, size_t) override {
    // at() throws when the run asks more often than answers were scripted, so an unexpected
    // question fails the test.
    return answers.at(static_cast<size_t>(overwriteAsked++));
  }
};

// Indices 0 to n-1 in archive order, which selects every entry.
std::vector<size_t> All(const ZipArchive& archive) {
  std::vector<size_t> all(archive.Entries().size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

TEST(Extract, AnUnsafeNameStopsTheRunBeforeAnythingIsWritten) {
  // Each hostile name sits between safe entries. An empty log and no progress then show that all
  // names are checked before the root, any folder or the first file is made.
  for (const char* evil :
       {"../evil", "/abs", "C:x", "a/../../b", "\\\\server\\share\\x", "CON", "a:b", "dir/nul.txt", "trailing./x"}) {
    auto zip = BuildZip([&](ZipWriter& w) {
      w.AddFolder("good");
      w.AddFile("good/first.txt", "fine");
      w.AddFile(evil, "gotcha");
      w.AddFile("last.txt", "fine");
    });
    MemorySource source(zip);
    ZipArchive archive(source);
    FakeTarget target;
    ScriptedEvents events;
    EXPECT_EQ(CodeOf([&] { ExtractEntries(archive, All(archive), {}, target, events); }), kPkwUnsafeName) << evil;
    EXPECT_TRUE(target.log.empty()) << evil;
    EXPECT_TRUE(events.progress.empty()) << evil;
  }
}

TEST(Extract, FoldersAreKeptOrDropped) {
  // docs/deep/b.txt has no folder entry, yet keeping folders must make docs/deep for it; flat mode
  // keeps only the last segment and makes no folder.
  auto zip = BuildZip([&](ZipWriter& w) {
    w.AddFolder("docs");
    w.AddFile("docs/a.txt", "A");
    w.AddFile("docs/deep/b.txt", "B");  // no folder entry of its own
    w.AddFile("c.txt", "C");
  });
  MemorySource source(zip);
  ZipArchive archive(source);
  {
    FakeTarget target;
    ScriptedEvents events;
    ExtractEntries(archive, All(archive), {}, target, events);
    EXPECT_EQ(target.files,
              (std::map<std::string, std::string>{{"docs/a.txt", "A"}, {"docs/deep/b.txt", "B"}, {"c.txt", "C"}}));
    EXPECT_EQ(target.folders, (std::set<std::string>{"docs", "docs/deep"}));
  }
  {
    FakeTarget target;
    ScriptedEvents events;
    ExtractEntries(archive, All(archive), ExtractOptions{.flat = true}, target, events);
    EXPECT_EQ(target.files, (std::map<std::string, std::string>{{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}}));
    EXPECT_TRUE(target.folders.empty());
  }
}

TEST(Extract, ProgressCoversTheWholeRunAndCanStopIt) {
  // Three MiB, so that big.txt alone yields several progress steps.
  const std::string big = TestData(3 << 20, false);
  auto zip = BuildZip([&](ZipWriter& w) {
    w.AddFile("empty.txt", "");
    w.AddFile("big.txt", big);
    w.AddFile("small.txt", "abc");
  });
  MemorySource source(zip);
  ZipArchive archive(source);
  FakeTarget target;
  ScriptedEvents events;
  ExtractEntries(archive, All(archive), {}, target, events);

  // With big at 3,145,728 bytes, the expected total is 3,145,728 + 3 + 3 = 3,145,734, and
  // empty.txt adds 1 even though it has no bytes.
  const uint64_t total = big.size() + 3 + 3;  // bytes plus one per entry
  ASSERT_GE(events.progress.size(), 6u);      // three entries, a few steps within big.txt, the end
  uint64_t last = 0;
  for (const ProgressCall& call : events.progress) {
    EXPECT_EQ(call.total, total);
    EXPECT_GE(call.done, last);
    last = call.done;
  }
  // The last call reports done equal to total, so a finished run ends at the full amount.
  EXPECT_EQ(events.progress.back().done, total);

  // Stopped within big.txt: empty.txt stays, big.txt is removed, small.txt never starts.
  FakeTarget stopped;
  ScriptedEvents stopper;
  // Call index 2 falls within big.txt, after empty.txt has been committed. The uncommitted big.txt
  // output is destroyed, so the log ends with its discard and small.txt is never created.
  stopper.stopAtCall = 2;
  EXPECT_EQ(CodeOf([&] { ExtractEntries(archive, All(archive), {}, stopped, stopper); }), kPkwStopped);
  EXPECT_EQ(stopped.files, (std::map<std::string, std::string>{{"empty.txt", ""}}));
  EXPECT_EQ(stopped.log.back(), "discard big.txt");
  // The root is made before any entry, even in a run that is stopped.
  EXPECT_EQ(stopped.log.front(), "root");
}

TEST(Extract, OverwriteAnswersDecidePerFileOrForAll) {
  auto zip = BuildZip([&](ZipWriter& w) {
    for (const char* name : {"a", "b", "c"}) w.AddFile(name, "new");
  });
  MemorySource source(zip);
  ZipArchive archive(source);
  struct Case {
    std::vector<PkwOverwriteAnswer> answers;
    int asked;
    std::string result;  // what a, b and c hold afterwards
    PkwError code;
  };
  // Yes-to-all and no-to-all settle the remaining files with no further question. Stop ends the
  // run with kPkwStopped and keeps the files already replaced. The out-of-range answer 7 is
  // handled like Stop.
  const Case cases[] = {
      {{kPkwOverwriteYes, kPkwOverwriteNo, kPkwOverwriteYes}, 3, "new old new", kPkwOk},
      {{kPkwOverwriteNo, kPkwOverwriteYesToAll}, 2, "old new new", kPkwOk},
      {{kPkwOverwriteNoToAll}, 1, "old old old", kPkwOk},
      {{kPkwOverwriteYes, kPkwOverwriteStop}, 2, "new old old", kPkwStopped},
      {{static_cast<PkwOverwriteAnswer>(7)}, 1, "old old old", kPkwStopped},
  };
  for (const Case& c : cases) {
    FakeTarget target;
    target.files = {{"a", "old"}, {"b", "old"}, {"c", "old"}};
    ScriptedEvents events;
    events.answers = c.answers;
    EXPECT_EQ(CodeOf([&] { ExtractEntries(archive, All(archive), {}, target, events); }), c.code);
    EXPECT_EQ(events.overwriteAsked, c.asked);
    EXPECT_EQ(target.files["a"] + " " + target.files["b"] + " " + target.files["c"], c.result);
  }
}

TEST(Extract, ThePasswordIsAskedOnceAndOnlyWhenNeeded) {
  FakeCrypto crypto;
  auto encrypted = BuildZip([&](ZipWriter& w) {
    w.SetPassword(&crypto, "pw");
    w.AddFile("one.txt", "1");
    w.AddFile("two.txt", "2");
  });
  auto plain = BuildZip([&](ZipWriter& w) { w.AddFile("one.txt", "1"); });
  struct Case {
    const std::vector<uint8_t>* zip;
    std::string given;
    std::optional<std::string> asked;
    int timesAsked;
    PkwError code;
  };
  // A plain archive is never asked about. An encrypted one asks once for both entries when no
  // password is given. A given password is used without asking, and if it is wrong the run fails
  // without asking. A declined or wrong answer gives kPkwCannotOpen.
  const Case cases[] = {
      {&plain, "", "pw", 0, kPkwOk},
      {&encrypted, "", "pw", 1, kPkwOk},
      {&encrypted, "pw", std::nullopt, 0, kPkwOk},
      {&encrypted, "", std::nullopt, 1, kPkwCannotOpen},
      {&encrypted, "", "wrong", 1, kPkwCannotOpen},
      {&encrypted, "wrong", "pw", 0, kPkwCannotOpen},
  };
  for (const Case& c : cases) {
    MemorySource source(*c.zip);
    ZipArchive archive(source);
    FakeTarget target;
    ScriptedEvents events;
    events.password = c.asked;
    ExtractOptions options{.password = c.given, .crypto = &crypto};
    EXPECT_EQ(CodeOf([&] { ExtractEntries(archive, All(archive), options, target, events); }), c.code);
    EXPECT_EQ(events.passwordAsked, c.timesAsked);
    // A failed password check comes before any write, not even the root.
    if (c.code != kPkwOk) {
      EXPECT_TRUE(target.log.empty());
    }

    // CheckArchiveOpens must reach the same verdict from the same given password and callback
    // answer.
    ScriptedEvents listing;
    listing.password = c.asked;
    EXPECT_EQ(CodeOf([&] { CheckArchiveOpens(archive, &crypto, c.given, listing); }), c.code);
  }
}

TEST(Extract, AFailedEntryIsRemovedAndTheOnesBeforeStay) {
  auto zip = BuildZip([&](ZipWriter& w) {
    // Stored rather than deflated, so a flipped byte alters the data without breaking
    // decompression and is caught only by the CRC check.
    w.AddFile("first.txt", "intact", ZipEntryOptions{.deflate = false});
    w.AddFile("second.txt", "damaged", ZipEntryOptions{.deflate = false});
  });
  MemorySource source(zip);
  {
    ZipArchive before(source);
    // The offset 3 lands inside the seven bytes of damaged.
    zip[EntryDataStart(before, before.Entries()[1]) + 3] ^= 1;  // a byte of second.txt's data
  }
  ZipArchive archive(source);
  FakeTarget target;
  ScriptedEvents events;
  // first.txt is committed before the damage in second.txt is found, so it stays while
  // second.txt's output is discarded.
  EXPECT_EQ(CodeOf([&] { ExtractEntries(archive, All(archive), {}, target, events); }), kPkwChecksum);
  EXPECT_EQ(target.files, (std::map<std::string, std::string>{{"first.txt", "intact"}}));
  EXPECT_EQ(target.log.back(), "discard second.txt");
}

TEST(Extract, SelectionByListedName) {
  const std::vector<std::string> listed = {"a.txt", "docs", "docs\\b.txt", "a.txt"};
  // Results follow listing order, not request order. A name listed twice selects both copies, 0
  // and 3.
  EXPECT_EQ(SelectEntries(listed, {"docs\\b.txt", "a.txt"}), (std::vector<size_t>{0, 2, 3}));
  EXPECT_TRUE(SelectEntries(listed, {}).empty());
  // An unknown name gives kPkwNotInArchive; a wildcard or an empty name gives kPkwIllegalPath.
  EXPECT_EQ(CodeOf([&] { SelectEntries(listed, {"missing.txt"}); }), kPkwNotInArchive);
  EXPECT_EQ(CodeOf([&] { SelectEntries(listed, {"*.txt"}); }), kPkwIllegalPath);
  EXPECT_EQ(CodeOf([&] { SelectEntries(listed, {""}); }), kPkwIllegalPath);
}

}  // namespace
