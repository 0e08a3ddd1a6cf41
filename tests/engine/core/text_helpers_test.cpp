/*
 * Checks the engine's text helpers against tables of inputs and expected results. It covers
 * integer parsing in decimal and hex with its fallback and throwing forms, trailing-backslash and
 * file-name handling, and splitting a command line into parameters. It also covers file-name
 * legality, splitting at a separator, and sorting paths into roots, absolute paths and acceptable
 * write or extraction targets. Each table loop streams the row's input or label into the
 * assertion, so a failing row names itself. The tests share no state; each calls free functions on
 * literal text.
 */
#include <gtest/gtest.h>

#include "core/command_line.h"
#include "core/errors.h"
#include "core/int_text.h"
#include "core/path_text.h"
#include "core/target_paths.h"

using namespace pkw;

namespace {

// Leading spaces and one optional sign are accepted, and the number may be decimal or hex with a
// '$' or 0x/0X prefix. Hex spans the full 32 bits and wraps, so "$FFFFFFFF" gives -1 and
// "$80000000" gives INT32_MIN, while decimal is range-checked. Leading zeros stay decimal, so
// "007" is 7.
TEST(IntText, ReadsDecimalHexAndSign) {
  struct Case {
    const char* text;
    int32_t value;
  };
  for (Case c : {Case{"0", 0},
                 {"42", 42},
                 {"  -17", -17},
                 {"+5", 5},
                 {"$1F", 31},
                 {"0x1f", 31},
                 {"0XFF", 255},
                 {"-$10", -16},
                 {"2147483647", 2147483647},
                 {"-2147483648", INT32_MIN},
                 {"$7FFFFFFF", INT32_MAX},
                 {"$FFFFFFFF", -1},
                 {"$80000000", INT32_MIN},
                 {"007", 7}}) {
    auto v = TryStrToInt(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
  // Each of these is refused: a trailing blank, a tab instead of a space, a bare sign or prefix, a
  // doubled sign, a sign after 0x, a fraction or exponent, decimal one past either end of the
  // range, hex wider than 32 bits, and "x" without the 0.
  for (const char* bad : {"", " ", "-", "$", "0x", "12 ", "1.5", "2147483648", "-2147483649", "$100000000", "x1F",
                          "1e3", "\t1", "--1", "0x-1"}) {
    EXPECT_FALSE(TryStrToInt(bad).has_value()) << bad;
  }
  // The Def form hands back the caller's default instead of throwing.
  EXPECT_EQ(StrToIntDef("oops", -3), -3);
  // The throwing form raises EConvertError with the input quoted in its message; FAIL() is reached
  // only when nothing is thrown.
  try {
    StrToInt("oops");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'oops' is not a valid integer value");
  }
}

// Include adds one backslash only when none ends the text, and Exclude removes exactly one. So a
// doubled trailing backslash keeps one, "\" becomes empty, and empty text stays empty under both.
TEST(PathText, Backslashes) {
  struct Case {
    const char* in;
    const char* include;
    const char* exclude;
  };
  for (Case c : {Case{"", "", ""},
                 {"C:\\d", "C:\\d\\", "C:\\d"},
                 {"C:\\d\\", "C:\\d\\", "C:\\d"},
                 {"C:\\d\\\\", "C:\\d\\\\", "C:\\d\\"},
                 {"\\", "\\", ""}}) {
    EXPECT_EQ(IncludeBackslash(c.in), c.include) << c.in;
    EXPECT_EQ(ExcludeBackslash(c.in), c.exclude) << c.in;
  }
}

// The title is the name after the last backslash or drive colon, cut at its last dot, and the
// extension is what follows that dot. A dot in a folder ("dir.d") is ignored, ".hidden" has an
// empty title, and a trailing dot gives an empty extension. Both title functions must agree on
// every row.
TEST(PathText, FileTitlesAndExtensions) {
  struct Case {
    const char* path;
    const char* title;
    const char* ext;
  };
  for (Case c : {Case{"C:\\a.cpp.c", "a.cpp", "c"},
                 {"x.tar.gz", "x.tar", "gz"},
                 {"C:\\dir.d\\name", "name", ""},
                 {"README", "README", ""},
                 {"C:file.txt", "file", "txt"},
                 {"C:\\d\\.hidden", "", "hidden"},
                 {"trailing.", "trailing", ""},
                 {"", "", ""}}) {
    EXPECT_EQ(ExtractFileTitle(c.path), c.title) << c.path;
    EXPECT_EQ(FileNameWithoutExt(c.path), c.title) << c.path;
    EXPECT_EQ(ExtractFileExtNoDot(c.path), c.ext) << c.path;
  }
}

TEST(CommandLine, SplitsAsTheClassLibraryDoes) {
  // Quotes are dropped and join the text beside them ("NAME=\"a b\"c" gives "NAME=a bc"), and runs
  // of blanks or tabs separate parameters. The empty pair "" yields no parameter, so index 3 is
  // the NAME item, index 0 is the program, and index 5, past the end, is empty.
  const char* line = "\"C:\\Program Files\\setup.exe\"  s /l=\"C:\\log dir\\x.log\" \"\" NAME=\"a b\"c\t last";
  const char* expected[] = {"C:\\Program Files\\setup.exe", "s", "/l=C:\\log dir\\x.log", "NAME=a bc", "last", ""};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ParamStrFromCommandLine(line, i), expected[i]) << i;
  // An unclosed quote runs to the end of the line.
  EXPECT_EQ(ParamStrFromCommandLine("prog \"unclosed arg", 1), "unclosed arg");
  EXPECT_EQ(ParamStrFromCommandLine("", 0), "");
}

// Only the text after the last backslash or colon is judged, so "a<b:setup" passes: its '<' lies
// before the colon. The rows refuse *, ?, /, ", < and | in the name part, and an empty name counts
// as legal.
TEST(PathText, LegalFileNameJudgesOnlyTheNamePart) {
  struct Case {
    const char* what;
    const char* name;
    bool legal;
  };
  const Case cases[] = {
      {"plain name", "setup.exe", true},       {"folder part may hold anything", "C:\\a*b?\\setup.exe", true},
      {"a colon cuts too", "a<b:setup", true}, {"wildcard in the name", "C:\\dir\\set*.exe", false},
      {"question mark", "a?b", false},         {"slash", "a/b", false},
      {"double quote", "a\"b", false},         {"angle brackets", "a<b", false},
      {"vertical bar", "a|b", false},          {"empty", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLegalFileName(c.name), c.legal) << c.what;
}

// The cut is at the first whole occurrence of the separator, compared case-sensitively, and the
// separator itself is dropped. Without a match the head is the whole text, so "share\" and "share"
// split alike.
TEST(PathText, SplitAtTheFirstSeparator) {
  struct Case {
    const char* what;
    const char* text;
    const char* separator;
    const char* head;
    const char* tail;
  };
  const Case cases[] = {
      {"no separator: whole text, empty tail", "share", "\\", "share", ""},
      {"first separator only", "a\\b\\c", "\\", "a", "b\\c"},
      {"separator at the end", "share\\", "\\", "share", ""},
      {"separator at the start", "\\path", "\\", "", "path"},
      {"several characters", "a::b", "::", "a", "b"},
      {"case-sensitive", "aXb", "x", "aXb", ""},
      {"empty text", "", ",", "", ""},
  };
  for (const Case& c : cases) {
    const SplitText split = SplitAt(c.text, c.separator);
    EXPECT_EQ(split.head, c.head) << c.what;
    EXPECT_EQ(split.tail, c.tail) << c.what;
  }
}

}  // namespace

namespace {

TEST(PathText, DriveAndShareRoots) {
  for (const char* root : {"", "\\", "C:", "C:\\", "c:\\\\", "\\\\server", "\\\\server\\", "\\\\server\\share",
                           "\\\\server\\share\\", "\\\\?\\C:\\", "\\\\?\\UNC\\server\\share\\",
                           "\\\\.\\C:", "\\\\?\\Volume{0b1e2c3d-0000-0000-0000-100000000000}\\", "\\??\\D:\\"}) {
    EXPECT_TRUE(IsDriveOrShareRoot(root)) << root;
  }
  for (const char* folder : {"C:\\Temp", "C:\\Temp\\", "\\\\server\\share\\dir", "\\\\?\\C:\\Temp",
                             "\\\\?\\UNC\\server\\share\\dir", "Z:\\tmp\\x"}) {
    EXPECT_FALSE(IsDriveOrShareRoot(folder)) << folder;
  }
}

// A path is absolute when no current folder takes part in finding it.
TEST(PathText, AbsolutePaths) {
  struct Case {
    const char* what;
    const char* path;
    bool absolute;
  };
  // A drive letter needs a colon and a slash of either kind, and a share needs both server and
  // share names. Long and device prefixes count only before such a drive folder or share. A
  // leading blank, a bare drive, a drive-relative name, a volume name or a device make a path
  // relative. Dots inside an absolute path are not resolved here.
  const Case cases[] = {
      {"a drive's folder", "C:\\data", true},
      {"a drive's root", "C:\\", true},
      {"a forward slash after the drive", "c:/data", true},
      {"a share's folder", "\\\\server\\share\\data", true},
      {"a share itself", "\\\\server\\share", true},
      {"a share with forward slashes", "//server/share", true},
      {"the long form of a drive's folder", "\\\\?\\C:\\data", true},
      {"the long form of a share", "\\\\?\\UNC\\server\\share\\data", true},
      {"the device form of a drive's folder", "\\\\.\\C:\\data", true},
      {"the system's own prefix", "\\??\\C:\\data", true},
      {"dots inside an absolute path", "C:\\a\\..\\.\\data", true},
      {"empty", "", false},
      {"blanks", "   ", false},
      {"a name", "data", false},
      {"a name and a mask", "data\\*.*", false},
      {"the current folder", ".\\*.*", false},
      {"the current folder alone", ".", false},
      {"the parent folder", "..\\data", false},
      {"the root of the current drive", "\\", false},
      {"a folder of the current drive", "\\data", false},
      {"a drive alone", "C:", false},
      {"a drive's current folder", "C:data", false},
      {"a drive's current folder through a dot", "C:.\\data", false},
      {"a blank before the drive", " C:\\data", false},
      {"no drive letter", "1:\\data", false},
      {"a server without its share", "\\\\server", false},
      {"a server and a backslash", "\\\\server\\", false},
      {"no server", "\\\\\\share\\data", false},
      {"the long form of a drive alone", "\\\\?\\C:", false},
      {"the long form of a relative name", "\\\\?\\data", false},
      {"the long form of a server alone", "\\\\?\\UNC\\server", false},
      {"a volume's name", "\\\\?\\Volume{0b1e2c3d-0000-0000-0000-100000000000}\\data", false},
      {"a device", "\\\\.\\COM1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.what << ": \"" << c.path << "\"";
    // The write check refuses exactly the relative rows, so these two functions have to change
    // together.
    EXPECT_EQ(WhyNotToWriteAt(c.path).empty(), c.absolute) << c.what << ": \"" << c.path << "\"";
  }
}

// An archive is extracted into a folder of its own: never into a root, however it is spelt.
TEST(PathText, ExtractionTargets) {
  struct Case {
    const char* what;
    const char* folder;
    const char* refused;  // a part of the reason; '' when the folder is taken
  };
  // Relative input is refused as "no full path" before any root test. The folder is normalised
  // before the root test, so "C:\." and "C:\windows\.." count as the root C:\. System folders get
  // no special refusal.
  const Case cases[] = {
      {"a folder", "C:\\Program Files\\Tarvell", ""},
      {"a system folder may receive files", "C:\\windows\\system32", ""},
      {"a share's folder", "\\\\server\\share\\data", ""},
      {"a relative folder", "data", "no full path"},
      {"the current folder", ".", "no full path"},
      {"the current drive's root", "\\", "no full path"},
      {"a drive's current folder", "C:", "no full path"},
      {"empty", "", "no full path"},
      {"a drive's root", "C:\\", "a drive or share root"},
      {"a drive's root through a dot", "C:\\.", "a drive or share root"},
      {"a drive's root through a folder and back", "C:\\windows\\..", "a drive or share root"},
      {"a drive's root with a forward slash", "C:/", "a drive or share root"},
      {"the long form of a drive's root", "\\\\?\\C:\\", "a drive or share root"},
      {"a share", "\\\\server\\share", "a drive or share root"},
      {"a share through a dot", "\\\\server\\share\\.", "a drive or share root"},
      {"the long form of a share", "\\\\?\\UNC\\server\\share\\", "a drive or share root"},
  };
  for (const Case& c : cases) {
    // A refused row checks only part of the reason text, so the wording around it can change
    // without breaking the test.
    const std::string why = WhyNotToExtractInto(c.folder);
    if (*c.refused == '\0')
      EXPECT_EQ(why, "") << c.what;
    else
      EXPECT_NE(why.find(c.refused), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace
