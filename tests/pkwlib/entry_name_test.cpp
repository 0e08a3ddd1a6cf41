// Entry names: which may become paths below a target folder, and how stored names decode.
#include "entry_name.h"

#include <gtest/gtest.h>

#include "zip_test_util.h"

using namespace pkwlib;

namespace {

// One refused name with the verdict CheckEntryName is expected to return for it.
struct NameCase {
  const char* name;
  NameVerdict verdict;
};

class RejectedNames : public ::testing::TestWithParam<NameCase> {};

// Besides the verdict, a refused name must leave the output path with no segments, so a caller
// never sees a partial split.
TEST_P(RejectedNames, AreRefusedWithTheirReason) {
  EntryPath path;
  EXPECT_EQ(CheckEntryName(GetParam().name, path), GetParam().verdict) << GetParam().name;
  EXPECT_TRUE(path.segments.empty());
}

// Names that would climb out of the target or leave it: parent and current segments with either
// separator, an empty segment as in a//b, roots and UNC prefixes, and any colon, which covers
// drive letters and alternate data streams; the empty name has its own verdict.
INSTANTIATE_TEST_SUITE_P(
    ZipSlip, RejectedNames,
    ::testing::Values(NameCase{"../evil", NameVerdict::DotSegment}, NameCase{"a/../../b", NameVerdict::DotSegment},
                      NameCase{"a\\..\\b", NameVerdict::DotSegment}, NameCase{"a/..", NameVerdict::DotSegment},
                      NameCase{"./a", NameVerdict::DotSegment}, NameCase{"a//b", NameVerdict::DotSegment},
                      NameCase{"/abs", NameVerdict::Absolute}, NameCase{"\\abs", NameVerdict::Absolute},
                      NameCase{"\\\\server\\share\\x", NameVerdict::Absolute},
                      NameCase{"//server/share/x", NameVerdict::Absolute}, NameCase{"C:x", NameVerdict::Colon},
                      NameCase{"C:\\x", NameVerdict::Colon}, NameCase{"a:b", NameVerdict::Colon},
                      NameCase{"file.txt:stream", NameVerdict::Colon}, NameCase{"", NameVerdict::Empty}));

// Device names are expected to match regardless of case, with an extension, with a blank before
// the dot as in LPT1 .log, and in a later segment as in dir/aux.tar.gz.
INSTANTIATE_TEST_SUITE_P(
    Devices, RejectedNames,
    ::testing::Values(NameCase{"CON", NameVerdict::DeviceName}, NameCase{"con", NameVerdict::DeviceName},
                      NameCase{"NUL.txt", NameVerdict::DeviceName}, NameCase{"dir/aux.tar.gz", NameVerdict::DeviceName},
                      NameCase{"COM1", NameVerdict::DeviceName}, NameCase{"lpt9.log", NameVerdict::DeviceName},
                      NameCase{"LPT1 .log", NameVerdict::DeviceName}, NameCase{"PRN", NameVerdict::DeviceName},
                      NameCase{"COM\xC2\xB9", NameVerdict::DeviceName}, NameCase{"CONIN$", NameVerdict::DeviceName},
                      NameCase{"sub/CONOUT$.x", NameVerdict::DeviceName}));

// Segments that Windows would alter by dropping trailing dots or blanks are refused, and so are
// wildcard and pipe characters, control bytes, and byte sequences that are not valid UTF-8,
// including an overlong form.
INSTANTIATE_TEST_SUITE_P(
    WindowsAliases, RejectedNames,
    ::testing::Values(NameCase{"a.", NameVerdict::TrailingDotOrBlank}, NameCase{"a ", NameVerdict::TrailingDotOrBlank},
                      NameCase{"... ", NameVerdict::TrailingDotOrBlank},
                      NameCase{"dir./x", NameVerdict::TrailingDotOrBlank}, NameCase{"a*b", NameVerdict::BadCharacter},
                      NameCase{"a?b", NameVerdict::BadCharacter}, NameCase{"a|b", NameVerdict::BadCharacter},
                      NameCase{"a\x01"
                               "b",
                               NameVerdict::BadCharacter},
                      NameCase{"bad\xC3(utf8", NameVerdict::BadCharacter},
                      NameCase{"overlong\xC0\xAF", NameVerdict::BadCharacter}));

// Accepted names split on either separator. A trailing separator marks a folder and adds no empty
// segment. Dots inside or at the start of a segment are allowed, and names that only resemble
// devices, such as CONFIG.SYS, COM10, LPT and console, pass.
TEST(EntryNames, SafeNamesSplitIntoSegments) {
  struct Case {
    const char* name;
    std::vector<std::string> segments;
    bool folder;
  };
  const Case cases[] = {
      {"a.txt", {"a.txt"}, false},
      {"docs/deep/x.bin", {"docs", "deep", "x.bin"}, false},
      {"docs\\x.bin", {"docs", "x.bin"}, false},
      {"docs/", {"docs"}, true},
      {"..a/a..b/.hidden", {"..a", "a..b", ".hidden"}, false},
      {"CONFIG.SYS", {"CONFIG.SYS"}, false},
      {"COM10/LPT/console", {"COM10", "LPT", "console"}, false},
      {"caf\xC3\xA9/na\xC3\xAFve.txt", {"caf\xC3\xA9", "na\xC3\xAFve.txt"}, false},
  };
  for (const Case& c : cases) {
    EntryPath path;
    ASSERT_EQ(CheckEntryName(c.name, path), NameVerdict::Safe) << c.name;
    EXPECT_EQ(path.segments, c.segments) << c.name;
    EXPECT_EQ(path.folder, c.folder) << c.name;
  }
}

// Bytes below 0x80 map to themselves, so a plain ASCII name comes back unchanged.
TEST(EntryNames, LegacyNamesDecodeAsCodePage437) {
  EXPECT_EQ(Cp437ToUtf8("plain/name.txt"), "plain/name.txt");
  // 0x81 u-umlaut, 0x84 a-umlaut, 0xE1 sharp s, 0xB3 box line
  EXPECT_EQ(Cp437ToUtf8("\x81\x84\xE1\xB3"), "\xC3\xBC\xC3\xA4\xC3\x9F\xE2\x94\x82");
}

TEST(EntryNames, StoredNamesDecodeByFlagUnicodeFieldOrHost) {
  // The low byte 0x14 is version 2.0; in ZIP host numbering, high byte 0 is MS-DOS and 3 is Unix.
  const uint16_t dos = 0x0014, unix = 0x0314;  // version made by: host in the high byte
  // Builds a Unicode Path extra field with tag 0x7075. Its size counts one version byte and four
  // CRC bytes ahead of the UTF-8 name, and the CRC covers the raw stored name.
  auto unicodeField = [](uint32_t crcOfRaw, const std::string& utf8) {
    std::vector<uint8_t> extra;
    pkwlib::LeWriter(extra)
        .U16(0x7075)
        .U16(static_cast<uint16_t>(5 + utf8.size()))
        .U8(1)
        .U32(crcOfRaw)
        .Bytes(utf8.data(), utf8.size());
    return extra;
  };
  // For the field to be used, this must equal the CRC-32 of the stored bytes x.txt; the stale case
  // passes 1 instead and expects the raw name.
  const uint32_t crcOfXTxt = 0xAC1B0249;
  struct Case {
    const char* what;
    std::vector<uint8_t> zip;
    std::string name;
  };
  // Flag 0x0800 marks the name as UTF-8. Without it, a DOS host's name is read as code page 437
  // even when its bytes are valid UTF-8. A Unix host's name is kept when it is valid UTF-8 and
  // otherwise falls back to code page 437.
  const Case cases[] = {
      {"UTF-8 flag", pkwtest::HandMadeZip("caf\xC3\xA9.txt", 0x0800, dos), "caf\xC3\xA9.txt"},
      {"DOS code page", pkwtest::HandMadeZip("caf\x82.txt", 0, dos), "caf\xC3\xA9.txt"},
      {"UTF-8 bytes from a Unix tool", pkwtest::HandMadeZip("caf\xC3\xA9.txt", 0, unix), "caf\xC3\xA9.txt"},
      {"UTF-8 bytes from a DOS tool", pkwtest::HandMadeZip("caf\xC3\xA9.txt", 0, dos),
       "caf\xE2\x94\x9C\xE2\x8C\x90.txt"},
      {"not UTF-8 from a Unix tool", pkwtest::HandMadeZip("caf\x82.txt", 0, unix), "caf\xC3\xA9.txt"},
      {"Unicode path field", pkwtest::HandMadeZip("x.txt", 0, dos, unicodeField(crcOfXTxt, "\xC3\xBC.txt")),
       "\xC3\xBC.txt"},
      {"stale Unicode path field", pkwtest::HandMadeZip("x.txt", 0, dos, unicodeField(1, "\xC3\xBC.txt")), "x.txt"},
  };
  // Each archive holds one entry, and unpacking it must still give x whichever name was chosen.
  for (const Case& c : cases) {
    pkwlib::MemorySource source(c.zip);
    pkwlib::ZipArchive archive(source);
    ASSERT_EQ(archive.Entries().size(), 1u) << c.what;
    EXPECT_EQ(archive.Entries()[0].name, c.name) << c.what;
    EXPECT_EQ(pkwtest::Unpack(archive, archive.Entries()[0]), "x") << c.what;
  }
}

}  // namespace
