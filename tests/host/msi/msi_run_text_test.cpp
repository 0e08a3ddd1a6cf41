/*
 * Tests the text side of an installer run: which property names are reserved, how paths are
 * expanded, how the properties file is built and where it goes, folder checks, the command line of
 * each run kind and its quoting, how exit codes become outcomes and error texts, log encoding, and
 * the wait loop for a busy installer. The fixture clears the engine's variables before and after
 * each test, so a variable defined by one test cannot reach another. ParseCommandLine reads
 * produced lines back the way the installer would, so tests can check that quoting keeps each
 * value whole.
 */
#include "msi/msi_run_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "seams/install_system.h"
#include "core/path_text.h"
#include "portable/string_list.h"
#include "core/variables.h"

using namespace pkw;

namespace {

constexpr char kGuid[] = "{6E3B1C2A-7F41-4B8E-9C11-3A5D2E7F0A01}";

// Shares the engine of pkw::test::EngineTest; clearing in both SetUp and TearDown keeps defined
// variables such as TARGETDIR from leaking between tests.
class MsiRunText : public pkw::test::EngineTest {
 protected:
  void SetUp() override { engine.variables.Clear(); }
  void TearDown() override { engine.variables.Clear(); }
};

// The properties a command line sets, read the way Windows Installer reads it: NAME=value,
// a value in double quotes may hold blanks, and "" inside it is one quote.
std::vector<std::pair<std::string, std::string>> ParseCommandLine(std::string_view line) {
  std::vector<std::pair<std::string, std::string>> properties;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    // The name runs up to the next '='; a remainder with no '=' is recorded under "<junk>" and
    // ends parsing, so a stray fragment shows up in any list of names a test compares.
    const size_t eq = line.find('=', i);
    if (eq == std::string_view::npos) {
      properties.emplace_back("<junk>", std::string(line.substr(i)));
      break;
    }
    std::string name(line.substr(i, eq - i));
    std::string value;
    i = eq + 1;
    // A quoted value ends at a lone quote, while a doubled quote adds one quote: NAME="a""b" c
    // gives a"b and leaves i on the blank before c. A quote never closed takes the rest of the
    // line.
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (; i < line.size(); ++i) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            value += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          value += line[i];
        }
      }
    } else {
      while (i < line.size() && line[i] != ' ') value += line[i++];
    }
    properties.emplace_back(std::move(name), std::move(value));
  }
  return properties;
}

// Later duplicates of a name overwrite earlier ones, so only the last value of each name is kept.
std::map<std::string, std::string> PropertyMap(std::string_view line) {
  std::map<std::string, std::string> map;
  for (auto& [name, value] : ParseCommandLine(line)) map[name] = value;
  return map;
}

InstallerCommandInput PlainInput() {
  InstallerCommandInput in;
  in.allUsers = "TRUE";
  in.dataDir = "C:\\DATA\\";
  in.msiDir = "C:\\PKG\\";
  in.mediaFolder = "\\";
  in.patchSourceDir = "C:\\SETUP\\";
  in.installLocation = "C:\\Program Files\\App";
  return in;
}

// ---- Reserved names ---------------------------------------------------------------------------

TEST_F(MsiRunText, ReservedNamesIgnoreLetterCase) {
  // Reserved names match in any letter case, but near misses with an extra character or a leading
  // blank are not reserved.
  for (const char* name : {"", "ADDLOCAL", "date", "Date", "SourceDir", "SOURCEDIR", "MsiLogging", "msiuihidecancel",
                           "SOURCEDIRPRODUCT", "MEDIAPACKAGEPATH", "AllUsers", "REDIRECTEDDLLSUPORT"})
    EXPECT_TRUE(IsReservedProperty(name)) << name;
  for (const char* name : {"TITLE", "SILENT", "TARGETDIR", "INSTALLDIR", "ADDLOCALX", " ADDLOCAL", "SRCDIREX"})
    EXPECT_FALSE(IsReservedProperty(name)) << name;
  // The empty name and 202 others (three of them spelled twice in different letter case).
  EXPECT_EQ(ReservedMsiProperties().size(), 203u);
}

// The installer's values are expanded so: doubled backslashes made single, a network path's two kept.
TEST_F(MsiRunText, ExpandedPathsKeepNetworkPaths) {
  // TARGETDIR ends in a backslash, so "$TARGETDIR$\bin" first expands to C:\Program Files\\bin and
  // the doubled backslash then collapses to one; the leading pair of \\server is kept.
  DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\", kContextInitialization);
  struct Case {
    const char* in;
    const char* out;
  };
  for (Case c : {Case{"$TARGETDIR$\\bin", "C:\\Program Files\\bin"},
                 {"\\\\server\\\\share", "\\\\server\\share"},
                 {"C:\\\\a\\\\b", "C:\\a\\b"},
                 {"no path", "no path"},
                 {"", ""}})
    EXPECT_EQ(ExpandPath(engine, c.in), c.out) << c.in;
}

// ---- Properties file --------------------------------------------------------------------------

TEST_F(MsiRunText, RecordsCannotEndEarly) {
  struct Case {
    const char* value;
    const char* record;
  };
  // A record is the name, the value's lines and a closing "$ex" line, each ended by CRLF. Any line
  // break (\n, \r or \r\n) becomes CRLF. A value line equal to "$ex" is written as "$DOLLAR$ex" so
  // it cannot close the record early, while "$ex " and "a$exb" are left alone because they are not
  // that exact line.
  for (Case c : {
           Case{"", "N\r\n\r\n$ex\r\n"},
           {"plain", "N\r\nplain\r\n$ex\r\n"},
           {"a\r\nb", "N\r\na\r\nb\r\n$ex\r\n"},
           {"a\nb\rc", "N\r\na\r\nb\r\nc\r\n$ex\r\n"},
           {"a\n\nb", "N\r\na\r\n\r\nb\r\n$ex\r\n"},
           {"$ex", "N\r\n$DOLLAR$ex\r\n$ex\r\n"},
           {"x\r\n$ex\r\nINJECTED\r\nvalue", "N\r\nx\r\n$DOLLAR$ex\r\nINJECTED\r\nvalue\r\n$ex\r\n"},
           {"$ex\n", "N\r\n$DOLLAR$ex\r\n\r\n$ex\r\n"},
           {"$ex ", "N\r\n$ex \r\n$ex\r\n"},
           {"a$exb", "N\r\na$exb\r\n$ex\r\n"},
       }) {
    std::string text;
    AppendPropertiesRecord(text, "N", c.value);
    EXPECT_EQ(text, c.record) << c.value;
  }
}

// The install run writes SourceDir from dataDir, then MEDIAPACKAGEPATH from mediaFolder, then the
// par lines, then the variables, each with its third, expanded field (P1's $APPDIR$ form becomes
// C:\Apps\x). Reserved names (ADDLOCAL, date, SourceDir), a name holding a line break and the
// empty name are dropped. patchSourceDir plays no part here.
TEST_F(MsiRunText, PropertiesFileOfAnInstallRun) {
  PropertiesFileInput in;
  in.dataDir = "C:\\SETUP\\DATA\\";
  in.mediaFolder = "\\SETUP\\";
  in.patchSourceDir = "C:\\ignored\\";
  const std::vector<InstallerProperty> par = {{"P1", "$APPDIR$\\\\x", "C:\\Apps\\x"},
                                              {"P2", "two\r\nlines", "two\r\nlines"}};
  in.parLines = par;
  // The file holds the path-expanded values; SILENT and TITLE count as written.
  const std::vector<InstallerProperty> variables = {{"ADDLOCAL", "ALL", "ALL"},
                                                    {"date", "today", "today"},
                                                    {"Title", "My Setup", "My Setup"},
                                                    {"silent", "true", "true"},
                                                    {"COLOR", "$HUE$", "blue"},
                                                    {"BAD\r\nNAME", "v", "v"},
                                                    {"SourceDir", "C:\\evil\\", "C:\\evil\\"},
                                                    {"", "empty", "empty"}};
  in.variables = variables;
  const PropertiesFile file = BuildPropertiesFile(in);
  EXPECT_EQ(file.text, "SourceDir\r\nC:\\SETUP\\DATA\\\r\n$ex\r\n"
                       "MEDIAPACKAGEPATH\r\n\\SETUP\\\r\n$ex\r\n"
                       "P1\r\nC:\\Apps\\x\r\n$ex\r\n"
                       "P2\r\ntwo\r\nlines\r\n$ex\r\n"
                       "Title\r\nMy Setup\r\n$ex\r\n"
                       "silent\r\ntrue\r\n$ex\r\n"
                       "COLOR\r\nblue\r\n$ex\r\n");
  // Title and silent are found in any letter case; "true" turns suppressBoxes on and Title's value
  // becomes the caption.
  EXPECT_EQ(file.boxCaption, "My Setup");
  EXPECT_EQ(file.suppressBoxes, true);
}

// A patch run takes SourceDir from patchSourceDir instead of dataDir, adds SRCDIREX with the same
// folder and writes no MEDIAPACKAGEPATH record.
TEST_F(MsiRunText, PropertiesFileOfAPatchRun) {
  PropertiesFileInput in;
  in.patchMode = true;
  in.dataDir = "C:\\SETUP\\DATA\\";
  in.patchSourceDir = "C:\\INSTALLED\\";
  const std::vector<InstallerProperty> variables = {{"SILENT", "FALSE", "FALSE"}, {"TITLE", "T", "T"}};
  in.variables = variables;
  const PropertiesFile file = BuildPropertiesFile(in);
  EXPECT_EQ(file.text, "SourceDir\r\nC:\\INSTALLED\\\r\n$ex\r\nSRCDIREX\r\nC:\\INSTALLED\\\r\n$ex\r\n"
                       "SILENT\r\nFALSE\r\n$ex\r\nTITLE\r\nT\r\n$ex\r\n");
  EXPECT_EQ(file.suppressBoxes, false);
  EXPECT_EQ(file.boxCaption, "T");

  // Without SILENT or TITLE among the variables both optionals stay empty rather than holding a
  // default.
  const std::vector<InstallerProperty> other = {{"OTHER", "1", "1"}};
  in.variables = other;
  const PropertiesFile without = BuildPropertiesFile(in);
  EXPECT_FALSE(without.suppressBoxes.has_value());
  EXPECT_FALSE(without.boxCaption.has_value());
}

TEST_F(MsiRunText, PropertiesFileNeedsAGuid) {
  // The path is the folder plus the product code, with a backslash added when the folder lacks
  // one.
  EXPECT_EQ(PropertiesFilePath("C:\\TEMP\\", kGuid), std::string("C:\\TEMP\\") + kGuid);
  EXPECT_EQ(PropertiesFilePath("C:\\TEMP", kGuid), std::string("C:\\TEMP\\") + kGuid);
  // Only a braced code of the full length with hex digits is accepted: the empty code, a relative
  // path, a code one digit short, one without braces and one holding a G all give no path.
  for (const char* code : {"", "..\\..\\Windows\\win.ini", "{6E3B1C2A-7F41-4B8E-9C11-3A5D2E7F0A0}",
                           "6E3B1C2A-7F41-4B8E-9C11-3A5D2E7F0A01", "{6E3B1C2A-7F41-4B8E-9C11-3A5D2E7F0A0G}"})
    EXPECT_FALSE(PropertiesFilePath("C:\\TEMP\\", code).has_value()) << code;
}

// ---- Folders ----------------------------------------------------------------------------------

TEST_F(MsiRunText, TemporaryFolderMustBeAFullPath) {
  // A full folder is a letter drive followed by a colon and a backslash, or a UNC path with a
  // server and a share. Relative, rooted but driveless, drive-relative, a bare "\\", an empty
  // server name and a digit drive are all rejected.
  for (const char* folder : {"C:\\TEMP\\", "c:\\", "\\\\server\\share\\tmp\\"})
    EXPECT_TRUE(IsFullFolderPath(folder)) << folder;
  for (const char* folder : {"", "TEMP\\", ".\\", "\\TEMP\\", "C:TEMP\\", "C:", "\\\\", "\\\\\\x", "1:\\TEMP"})
    EXPECT_FALSE(IsFullFolderPath(folder)) << folder;
}

TEST_F(MsiRunText, MediaFolderIsTheDataFoldersParentWithoutDrive) {
  struct Case {
    const char* dataDir;
    const char* media;
  };
  for (Case c : {Case{"C:\\SETUP\\DATA\\", "\\SETUP\\"},
                 {"C:\\SETUP\\DATA", "\\SETUP\\"},
                 {"C:\\DATA\\", "\\"},
                 {"\\\\server\\share\\x\\data\\", "\\x\\"},
                 {"\\\\server\\share\\data\\", "\\"},
                 {"", ""}})
    EXPECT_EQ(MediaFolderOf(c.dataDir), c.media) << c.dataDir;
  // The package's folder as the run takes it.
  EXPECT_EQ(ExtractFolderPart("C:\\a b\\setup.msi"), "C:\\a b\\");
  // The folder part runs through the last backslash, so a bare file name gives an empty folder.
  EXPECT_EQ(ExtractFolderPart("setup.msi"), "");
  // The .msp extension matches in any letter case; "msp" with no dot is not a patch.
  EXPECT_TRUE(IsPatchFile("C:\\x\\fix.MSP"));
  EXPECT_FALSE(IsPatchFile("C:\\x\\fix.msi"));
  EXPECT_FALSE(IsPatchFile("msp"));
}

// ---- Command lines ----------------------------------------------------------------------------

TEST_F(MsiRunText, CommandLinesOfEachRun) {
  InstallerCommandInput in = PlainInput();
  // Each property is followed by one blank, the last one too. The install location is quoted
  // because of its blank, and SOURCELIST joins the data and package folders with a semicolon.
  EXPECT_EQ(InstallerCommandLine(InstallerRunKind::Install, in),
            "ADDLOCAL=ALL ALLUSERS=1 ARPSYSTEMCOMPONENT=1 ARPNOREMOVE=1 ARPNOMODIFY=1 ARPNOREPAIR=1 "
            "ARPINSTALLLOCATION=\"C:\\Program Files\\App\" SRCDIR=C:\\DATA\\ SOURCELIST=C:\\DATA\\;C:\\PKG\\ "
            "MEDIAPACKAGEPATH=\\ REBOOT=R ");
  EXPECT_EQ(InstallerCommandLine(InstallerRunKind::Remove, in),
            "REMOVE=ALL ALLUSERS=1 SRCDIR=C:\\DATA\\ SOURCELIST=C:\\DATA\\;C:\\PKG\\ MEDIAPACKAGEPATH=\\ REBOOT=R ");
  // A patch run uses patchSourceDir for both SRCDIR and SRCDIREX and leaves out the ARP,
  // SOURCELIST, media and REBOOT entries.
  EXPECT_EQ(InstallerCommandLine(InstallerRunKind::Patch, in),
            "ADDLOCAL=ALL ALLUSERS=1 SRCDIR=C:\\SETUP\\ SRCDIREX=C:\\SETUP\\ ");

  struct Case {
    bool installed, adminCache, advertise;
    const char* start;
  };
  // The first property depends on state: installed for the user gives REINSTALL with
  // REINSTALLMODE, an admin cache on top gives ADDLOCAL with an empty ADVERTISE, and advertise
  // alone gives ADVERTISE=ALL. rfind(start, 0) == 0 tests for a prefix.
  for (Case c : {Case{false, false, false, "ADDLOCAL=ALL ALLUSERS=1 "},
                 {false, false, true, "ADVERTISE=ALL ALLUSERS=1 "},
                 {true, false, false, "REINSTALL=ALL REINSTALLMODE=vomus ALLUSERS=1 "},
                 {true, true, false, "ADDLOCAL=ALL ADVERTISE=\"\" ALLUSERS=1 "}}) {
    in.installedForUser = c.installed;
    in.adminCacheExists = c.adminCache;
    in.advertise = c.advertise;
    EXPECT_EQ(InstallerCommandLine(InstallerRunKind::Install, in).rfind(c.start, 0), 0u) << c.start;
  }
}

TEST_F(MsiRunText, CommonPartTakesOnlyExactTrue) {
  struct Case {
    const char* allUsers;
    const char* rollback;
    const char* restart;
    const char* common;
  };
  // Only the exact text TRUE turns a switch on, so "true", "True" and "1" leave ALLUSERS as an
  // empty quoted value and omit the other flags.
  for (Case c : {Case{"TRUE", "TRUE", "TRUE", "ALLUSERS=1 DISABLEROLLBACK=1 MSIRESTARTMANAGERCONTROL=Disable "},
                 {"true", "True", "1", "ALLUSERS=\"\" "},
                 {"", "", "", "ALLUSERS=\"\" "},
                 {"-1", "FALSE", "TRUE", "ALLUSERS=\"\" MSIRESTARTMANAGERCONTROL=Disable "}}) {
    InstallerCommandInput in;
    in.allUsers = c.allUsers;
    in.disableRollback = c.rollback;
    in.disableRestartManager = c.restart;
    EXPECT_EQ(InstallerCommonPart(in), c.common) << c.allUsers;
  }
}

TEST_F(MsiRunText, FoldersAreQuotedWhenAskedOrNeeded) {
  InstallerCommandInput in = PlainInput();
  // With quoteDataDirs, SRCDIR, MEDIAPACKAGEPATH and SOURCELIST are quoted even without blanks,
  // and parsing still gives back the bare folder.
  in.quoteDataDirs = true;
  auto p = PropertyMap(InstallerCommandLine(InstallerRunKind::Install, in));
  EXPECT_EQ(p["SRCDIR"], "C:\\DATA\\");
  EXPECT_NE(InstallerCommandLine(InstallerRunKind::Install, in).find("SRCDIR=\"C:\\DATA\\\" "), std::string::npos);
  EXPECT_NE(InstallerCommandLine(InstallerRunKind::Install, in).find("MEDIAPACKAGEPATH=\"\\\" "), std::string::npos);
  EXPECT_NE(InstallerCommandLine(InstallerRunKind::Install, in).find("SOURCELIST=\"C:\\DATA\\;C:\\PKG\\\" "),
            std::string::npos);

  in = PlainInput();
  // quoteMsiDir quotes the whole source list, not only the package folder inside it.
  in.quoteMsiDir = true;
  EXPECT_EQ(InstallerSourceList(in), "\"C:\\DATA\\;C:\\PKG\\\"");
  in.quoteMsiDir = false;
  in.msiDir = "C:\\MY PKG\\";  // a blank even in the short form
  EXPECT_EQ(InstallerSourceList(in), "\"C:\\DATA\\;C:\\MY PKG\\\"");

  // A blank in a data folder that was not asked to be quoted still cannot split the line.
  in = PlainInput();
  // The blank in the data folder forces quotes without being asked, so SRCDIR parses whole and
  // REBOOT still follows as its own entry. An empty media folder still gives a MEDIAPACKAGEPATH
  // entry whose value is empty.
  in.dataDir = "C:\\MY DATA\\";
  in.mediaFolder = "";
  p = PropertyMap(InstallerCommandLine(InstallerRunKind::Remove, in));
  EXPECT_EQ(p["SRCDIR"], "C:\\MY DATA\\");
  EXPECT_EQ(p["MEDIAPACKAGEPATH"], "");
  EXPECT_EQ(p["REBOOT"], "R");
}

TEST_F(MsiRunText, QuotesInValuesCannotAddProperties) {
  // Each value carries quotes and fake NAME= text; doubling the inner quotes keeps the whole text
  // inside one value, so parsing finds exactly the expected names in order and each value comes
  // back unchanged.
  InstallerCommandInput in = PlainInput();
  in.installLocation = "C:\\x\" ADDLOCAL=Evil REBOOT=\"Force";
  in.dataDir = "C:\\d\"ata\\";
  in.patchSourceDir = "C:\\p\" REMOVE=ALL \"\\";
  for (InstallerRunKind kind : {InstallerRunKind::Install, InstallerRunKind::Remove, InstallerRunKind::Patch}) {
    const std::string line = InstallerCommandLine(kind, in);
    std::vector<std::string> names;
    for (auto& [name, value] : ParseCommandLine(line)) {
      names.push_back(name);
      if (name == "ARPINSTALLLOCATION") {
        EXPECT_EQ(value, in.installLocation);
      } else if (name == "SRCDIR") {
        EXPECT_EQ(value, kind == InstallerRunKind::Patch ? in.patchSourceDir : in.dataDir);
      } else if (name == "SOURCELIST") {
        EXPECT_EQ(value, in.dataDir + ";" + in.msiDir);
      }
    }
    const std::vector<std::string> expected =
        kind == InstallerRunKind::Install
            ? std::vector<std::string>{"ADDLOCAL",           "ALLUSERS",    "ARPSYSTEMCOMPONENT",
                                       "ARPNOREMOVE",        "ARPNOMODIFY", "ARPNOREPAIR",
                                       "ARPINSTALLLOCATION", "SRCDIR",      "SOURCELIST",
                                       "MEDIAPACKAGEPATH",   "REBOOT"}
        : kind == InstallerRunKind::Remove
            ? std::vector<std::string>{"REMOVE", "ALLUSERS", "SRCDIR", "SOURCELIST", "MEDIAPACKAGEPATH", "REBOOT"}
            : std::vector<std::string>{"ADDLOCAL", "ALLUSERS", "SRCDIR", "SRCDIREX"};
    EXPECT_EQ(names, expected) << line;
  }
}

TEST_F(MsiRunText, QuotingOfSingleValues) {
  struct Case {
    const char* value;
    bool always;
    const char* quoted;
  };
  // A value is quoted when asked, when empty, or when it holds a blank, a tab or a quote, and
  // inner quotes are doubled: a lone quote with always set becomes four quotes.
  for (Case c : {Case{"C:\\a", false, "C:\\a"},
                 {"C:\\a", true, "\"C:\\a\""},
                 {"", false, "\"\""},
                 {"a b", false, "\"a b\""},
                 {"a\tb", false, "\"a\tb\""},
                 {"a\"b", false, "\"a\"\"b\""},
                 {"\"", true, "\"\"\"\""}})
    EXPECT_EQ(QuoteInstallerValue(c.value, c.always), c.quoted) << c.value;
}

// ---- Outcome ----------------------------------------------------------------------------------

TEST_F(MsiRunText, InstallerCodes) {
  struct Case {
    unsigned code;
    InstallerCodeOutcome outcome;
    InstallerCodeOutcome onlyZero;
  };
  using O = InstallerCodeOutcome;
  // 0 is complete; 3010 and 1641 mean a reboot is needed unless the second argument is true, which
  // turns them into failures; the other codes listed fail either way.
  for (Case c : {Case{0, O::Complete, O::Complete},
                 {3010, O::RebootNeeded, O::Failed},
                 {1641, O::RebootNeeded, O::Failed},
                 {1603, O::Failed, O::Failed},
                 {1618, O::Failed, O::Failed},
                 {1602, O::Failed, O::Failed}}) {
    EXPECT_EQ(ClassifyInstallerCode(c.code), c.outcome) << c.code;
    EXPECT_EQ(ClassifyInstallerCode(c.code, true), c.onlyZero) << c.code;
  }
}

TEST_F(MsiRunText, RunResultsAndCancel) {
  struct Case {
    bool cancelled, failed, reboot;
    int result;
  };
  // Cancel outranks both failure and reboot, and failure outranks reboot.
  for (Case c : {Case{false, false, false, kInstallerComplete},
                 {false, false, true, kInstallerRebootNeeded},
                 {false, true, false, kInstallerFailed},
                 {false, true, true, kInstallerFailed},
                 {true, true, false, kInstallerCancelled},
                 {true, false, false, kInstallerCancelled},
                 {true, false, true, kInstallerCancelled}})
    EXPECT_EQ(InstallerRunResult(c.cancelled, c.failed, c.reboot), c.result);
}

TEST_F(MsiRunText, FailedRunErrorTexts) {
  struct Case {
    const char* system;
    const char* last;
    const char* text;
  };
  // The system text is preferred, then the last message, then the fallback: a set system text
  // hides "Launch failed." entirely.
  for (Case c : {Case{"Fatal error during installation", "Launch failed.", "Fatal error during installation"},
                 {"", "Launch condition failed.", "Launch condition failed"},
                 {"", "", "General setup failure"},
                 {"", "Version 1.2 needed.", "Version 1.2 needed."},
                 {"Done.", "", "Done"}})
    EXPECT_EQ(FailedRunErrorText(c.system, c.last, "General setup failure"), c.text);
}

TEST_F(MsiRunText, SystemTextsLoseTheirEnd) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Trailing periods, blanks and line breaks come off together, so "Text. . \r\n" becomes Text,
  // while the period inside v1.0 stays.
  for (Case c : {Case{"Fatal error during installation.\r\n", "Fatal error during installation"},
                 {"Text. . \r\n", "Text"},
                 {"v1.0 failed", "v1.0 failed"},
                 {"\r\n", ""},
                 {"", ""}})
    EXPECT_EQ(TrimSystemErrorText(c.in), c.out);
}

TEST_F(MsiRunText, InstallerLogEncoding) {
  const std::string ansi = "=== Verbose logging started ===\r\nMSI (c) (00:00)";
  std::string utf16;
  // Interleaving a zero byte after each character builds the little-endian UTF-16 form of the same
  // text, which is detected with or without the FF FE mark; empty and one-byte inputs are not.
  for (char c : ansi) utf16 += std::string{c, '\0'};
  EXPECT_FALSE(InstallerLogIsUtf16(ansi));
  EXPECT_TRUE(InstallerLogIsUtf16(utf16));
  EXPECT_TRUE(InstallerLogIsUtf16(std::string("\xFF\xFE", 2) + utf16));
  EXPECT_FALSE(InstallerLogIsUtf16(""));
  EXPECT_FALSE(InstallerLogIsUtf16("x"));
}

// ---- Busy installer ---------------------------------------------------------------------------

struct RetryRecorder {
  std::vector<int> sleeps;
  std::vector<std::string> texts;
  // -1 never cancels; any other value reports cancel once that many sleeps have been recorded.
  int cancelAfterWaits = -1;

  // The lambdas capture this, so the recorder must outlive every BusyInstallerRetry built from
  // these hooks.
  BusyInstallerRetry::Hooks Hooks() {
    return {[this](int ms) { sleeps.push_back(ms); },
            [this] { return cancelAfterWaits >= 0 && static_cast<int>(sleeps.size()) >= cancelAfterWaits; },
            [this](std::string_view text) { texts.emplace_back(text); }};
  }
};

TEST_F(MsiRunText, BusyInstallerIsWaitedForWithDots) {
  RetryRecorder r;
  BusyInstallerRetry retry(false, r.Hooks());
  // Returning false means wait and retry: each busy code sleeps kBusyInstallerDelayMs and shows
  // one to three dots, the fourth wait cycling back to one dot.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(retry.RetryBusyInstaller(kErrorInstallAlreadyRunning));
  EXPECT_TRUE(retry.RetryBusyInstaller(0));
  EXPECT_EQ(r.texts, (std::vector<std::string>{"Windows Installer.", "Windows Installer..", "Windows Installer...",
                                               "Windows Installer."}));
  EXPECT_EQ(r.sleeps, std::vector<int>(4, kBusyInstallerDelayMs));
  // Any code other than the busy one ends retrying at once without a sleep, which is why the
  // shared sleep count stays at 4.
  for (unsigned code : {0u, 1603u, 3010u, 1641u})
    EXPECT_TRUE(BusyInstallerRetry(false, r.Hooks()).RetryBusyInstaller(code));
  EXPECT_EQ(r.sleeps.size(), 4u);
}

TEST_F(MsiRunText, CancelStopsTheWait) {
  RetryRecorder r;
  // With cancel reported after two sleeps, the second call ends retrying after the second sleep,
  // so a cancel during the wait stops further tries.
  r.cancelAfterWaits = 2;
  BusyInstallerRetry retry(false, r.Hooks());
  EXPECT_FALSE(retry.RetryBusyInstaller(kErrorInstallAlreadyRunning));
  EXPECT_TRUE(retry.RetryBusyInstaller(kErrorInstallAlreadyRunning));
  EXPECT_EQ(r.sleeps.size(), 2u);
}

TEST_F(MsiRunText, OnlyASilentRunGivesUp) {
  RetryRecorder r;
  BusyInstallerRetry silent(true, r.Hooks());
  int tries = 0;
  while (!silent.RetryBusyInstaller(kErrorInstallAlreadyRunning)) ASSERT_LT(++tries, 1000);
  EXPECT_EQ(silent.Waits(), kSilentBusyInstallerTries);
  EXPECT_GE(static_cast<long>(kSilentBusyInstallerTries) * kBusyInstallerDelayMs, 5L * 60 * 1000);

  // The attended run shares the recorder but never cancels, and it keeps retrying well past the
  // silent limit.
  BusyInstallerRetry attended(false, r.Hooks());
  for (int i = 0; i < 3 * kSilentBusyInstallerTries; ++i)
    ASSERT_FALSE(attended.RetryBusyInstaller(kErrorInstallAlreadyRunning));
}

}  // namespace
