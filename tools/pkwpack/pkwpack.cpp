// pkwpack: packs files and folders into a ZIP archive with pkw.lib's own writer, lists an
// archive, or tests one by unpacking every entry in memory. Used to make setup resource
// archives and test fixtures; built natively and for Windows (where -p encrypts with AES).
//
//   pkwpack [-0 | -1..-9] [-p PASSWORD] [--zip64] ARCHIVE PATH...
//   pkwpack -l ARCHIVE
//   pkwpack -t [-p PASSWORD] ARCHIVE
//
// Each PATH is stored under its own name; a folder with everything below it, in name order.
// A folder given with a trailing separator (or as ".") stores what it holds, not itself.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "byte_io.h"
#include "entry_name.h"
#include "zip_error.h"
#include "zip_reader.h"
#include "zip_writer.h"

#if defined(_WIN32)
#include "cng_crypto_win.h"
#endif

namespace fs = std::filesystem;
using namespace pkwlib;

namespace {

struct Options {
  bool list = false, test = false, zip64 = false;
  int level = 6;
  std::string password;
  fs::path archive;
  std::vector<fs::path> inputs;
};

int Usage() {
  std::fputs("usage: pkwpack [-0 | -1..-9] [-p PASSWORD] [--zip64] ARCHIVE PATH...   (PATH/ packs what PATH holds)\n"
             "       pkwpack -l ARCHIVE\n"
             "       pkwpack -t [-p PASSWORD] ARCHIVE\n",
             stderr);
  return 2;
}

std::unique_ptr<CryptoProvider> MakeCrypto() {
#if defined(_WIN32)
  return std::make_unique<CngCrypto>();
#else
  return nullptr;
#endif
}

uint64_t FileTimeOf(const fs::path& path) {
  std::error_code ec;
  auto t = fs::last_write_time(path, ec);
  if (ec) return 0;
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(t).time_since_epoch());
  return UnixTimeToFileTime(seconds.count());
}

std::string NameOf(const fs::path& relative) {
  std::string name;
  for (const auto& part : relative) {
    if (!name.empty()) name += '/';
    auto u8 = part.u8string();
    name.append(u8.begin(), u8.end());
  }
  return name;
}

class Packer {
 public:
  Packer(ZipWriter& writer, int level) : writer_(writer), level_(level) {}

  // The folder's children, named from the top of the archive (prefix empty) or below prefix.
  void AddChildren(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> children;
    for (const auto& child : fs::directory_iterator(folder)) children.push_back(child.path());
    std::sort(children.begin(), children.end());
    for (const auto& child : children) Add(child, prefix + NameOf(child.filename()));
  }

  void Add(const fs::path& path, const std::string& name) {
    EntryPath checked;
    NameVerdict verdict = CheckEntryName(name, checked);
    if (verdict != NameVerdict::Safe)
      throw std::runtime_error("refusing \"" + name + "\": " + NameVerdictText(verdict));
    if (fs::is_directory(path)) {
      writer_.AddFolder(name, FileTimeOf(path));
      AddChildren(path, name + "/");
      return;
    }
    StdioFile file(path, StdioFile::Mode::Read);
    ZipEntryOptions options;
    options.deflate = level_ > 0;
    options.level = level_;
    options.modifiedUtc = FileTimeOf(path);
    writer_.AddFile(name, file, options);
  }

 private:
  ZipWriter& writer_;
  int level_;
};

int Pack(const Options& o) {
  std::unique_ptr<CryptoProvider> crypto;
  if (!o.password.empty()) {
    crypto = MakeCrypto();
    if (!crypto) throw std::runtime_error("encryption needs the Windows build (CNG)");
  }
  StdioFile out(o.archive, StdioFile::Mode::Create);
  ZipWriter writer(out);
  writer.SetForceZip64(o.zip64);
  if (crypto) writer.SetPassword(crypto.get(), o.password);
  Packer packer(writer, o.level);
  for (const fs::path& input : o.inputs) {
    // "dir/" keeps its empty file name; "." and ".." end in a separator once made absolute.
    fs::path clean = fs::absolute(input).lexically_normal();
    if (!fs::exists(clean)) throw std::runtime_error("not found: " + input.string());
    if (!clean.has_filename() && fs::is_directory(clean))
      packer.AddChildren(clean, "");
    else
      packer.Add(clean, NameOf(clean.filename()));
  }
  writer.Finish();
  out.Close();
  return 0;
}

int List(const Options& o) {
  StdioFile in(o.archive, StdioFile::Mode::Read);
  ZipArchive archive(in);
  for (const ZipEntry& e : archive.Entries())
    std::printf("%12llu %12llu %s%s %s\n", static_cast<unsigned long long>(e.size),
                static_cast<unsigned long long>(e.compressedSize), e.method == 8 ? "deflate" : "stored ",
                e.encrypted ? "+aes" : "    ", e.name.c_str());
  return 0;
}

int Test(const Options& o) {
  StdioFile in(o.archive, StdioFile::Mode::Read);
  ZipArchive archive(in);
  std::unique_ptr<CryptoProvider> crypto = MakeCrypto();
  EntryDecoder decoder;
  for (const ZipEntry& e : archive.Entries()) {
    NullSink sink;
    decoder.Decode(archive, e, sink, crypto.get(), o.password);
  }
  std::printf("%zu entries OK\n", archive.Entries().size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    std::string a = argv[i];
    if (a == "-l") {
      o.list = true;
    } else if (a == "-t") {
      o.test = true;
    } else if (a == "--zip64") {
      o.zip64 = true;
    } else if (a == "-p" && i + 1 < argc) {
      o.password = argv[++i];
    } else if (a.size() == 2 && a[1] >= '0' && a[1] <= '9') {
      o.level = a[1] - '0';
    } else {
      return Usage();
    }
  }
  if (i >= argc) return Usage();
  o.archive = argv[i++];
  for (; i < argc; ++i) o.inputs.emplace_back(argv[i]);
  if (!o.list && !o.test && o.inputs.empty()) return Usage();
  try {
    if (o.list) return List(o);
    if (o.test) return Test(o);
    return Pack(o);
  } catch (const ZipError& e) {
    std::fprintf(stderr, "pkwpack: %s (error %d)\n", e.what(), static_cast<int>(e.code()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pkwpack: %s\n", e.what());
  }
  return 1;
}
