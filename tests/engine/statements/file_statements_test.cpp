// File statements in scripts over the in-memory file system: versions and their comparison,
// temporary files, existence, path forms and parts, disk space, the recursive delete and the
// search with its quoting, and text files read line by line and written whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/variables.h"
#include "script_test.h"
#include "statements/file_statements.h"

namespace pkw::test {
namespace {

using FileStatements = ScriptTest;

// ExtractPathPart picks a part by number: 0 is the name, 1 the name without its last extension, 2
// the last extension, 3 the folder with its trailing backslash, 4 that folder's parent and 5 the
// drive or share root. Part 7, or an out-of-range number such as -1, gives the whole path. Part 6
// turns the leading pair of a UNC path into one backslash and shortens the triple backslash to
// two. A path without a folder or root gives "" for parts 3 and 5, and the drive-relative
// "C:x.txt" still gets the root "C:\".
TEST(ExtractPathTest, Parts) {
  struct Case {
    const char* path;
    int part;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\a\\b\\c.txt", 0, "c.txt"},
      {"C:\\a\\b\\c.txt", 1, "c"},
      {"C:\\a\\b\\c.txt", 2, "txt"},
      {"C:\\a\\b\\c.txt", 3, "C:\\a\\b\\"},
      {"C:\\a\\b\\c.txt", 4, "C:\\a\\"},
      {"C:\\a\\b\\c.txt", 5, "C:\\"},
      {"C:\\a\\b\\c.txt", 7, "C:\\a\\b\\c.txt"},
      {"C:\\a\\b\\c.txt", -1, "C:\\a\\b\\c.txt"},
      {"\\\\srv\\share\\x.txt", 5, "\\\\srv\\share\\"},
      {"\\\\srv\\share\\x.txt", 3, "\\\\srv\\share\\"},
      {"\\\\srv\\share\\x.txt", 6, "\\srv\\share\\x.txt"},
      {"\\\\srv\\share", 5, "\\\\srv\\share\\"},
      {"a\\b.tar.gz", 1, "b.tar"},
      {"a\\b.tar.gz", 2, "gz"},
      {"a\\b.tar.gz", 5, ""},
      {"a\\b", 2, ""},
      {"a\\b", 3, "a\\"},
      {"b", 3, ""},
      {"C:\\a\\b\\", 0, ""},
      {"C:\\a\\b\\", 3, "C:\\a\\b\\"},
      {"C:\\a\\b\\", 4, "C:\\a\\"},
      {"C:x.txt", 0, "x.txt"},
      {"C:x.txt", 3, "C:\\"},
      {"C:\\a\\\\\\b", 6, "C:\\a\\\\b"},
  };
  // The streamed path and part number identify the failing case.
  for (const Case& c : cases) EXPECT_EQ(ExtractPathPart(c.path, c.part), c.expected) << c.path << " part " << c.part;
}

TEST(VersionCompareTest, StrictlyNewer) {
  struct Case {
    const char* what;
    FileVersionParts a;
    const char* b;
    bool newer;
  };
  const Case cases[] = {
      {"equal", {true, 1, 2, 3, 4}, "1.2.3.4", false},
      {"missing parts are 0", {true, 1, 2, 3, 4}, "1.2.3", true},
      {"minor decides", {true, 1, 2, 3, 4}, "1.3", false},
      {"major decides before the rest", {true, 2, 0, 0, 0}, "1.9.9.9", true},
      {"revision decides last", {true, 1, 2, 3, 5}, "1.2.3.4", true},
      {"revision smaller", {true, 1, 2, 3, 3}, "1.2.3.4", false},
      {"no version information", {}, "0.0.0.0", false},
      {"parts above 2^31", {true, 0xFFFF, 0, 0, 0}, "65534", true},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionIsNewer(c.a, ParseVersionText(c.b)), c.newer) << c.what;
  // A part that is not a number raises EConvertError rather than reading as 0.
  EXPECT_THROW(ParseVersionText("x.1"), EConvertError);
}

// D ends in a doubled backslash, yet "$D$new.dll" still reaches the probe stored under a single
// backslash.
TEST_F(FileStatements, VersionsOfFilesAndTexts) {
  host.probes.versions["C:\\app\\new.dll"] = {true, 5, 1, 2600, 2180};
  host.probes.versions["C:\\app\\old.dll"] = {true, 1, 2, 3, 4};
  // Check File Version takes a result variable, a file, and a flag that is TRUE to compare with a
  // second file's version and FALSE to compare with the version text in the last parameter. N1 is
  // TRUE because the missing revision counts as 0. N2 is FALSE because minor 2 < 3. N3 is TRUE and
  // N4 is FALSE because the two files are compared both ways.
  Run({"Set Variable|D|C:\\app\\\\", "Get File Version|$D$new.dll|$v$", "Get File Version|$D$none.dll|W",
       "Check File Version|N1|$D$old.dll|FALSE||1.2.3", "Check File Version|N2|$D$old.dll|FALSE||1.3",
       "Check File Version|N3|$D$new.dll|TRUE|$D$old.dll|", "Check File Version|N4|$D$old.dll|TRUE|$D$new.dll|",
       "Check File Version|N5|$D$old.dll|FALSE||1.2.3.4"});
  EXPECT_EQ(GetVariable(engine, "V"), "5.1.2600.2180");
  EXPECT_EQ(GetVariable(engine, "W"), "0.0.0.0");
  EXPECT_EQ(GetVariable(engine, "N1"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "N2"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "N3"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "N4"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "N5"), "FALSE") << "equal is not newer";
}

// Does File/Folder Exist looks for a file when its flag is TRUE and for a folder when it is FALSE.
// That is why the folder asked for as a file gives FALSE, and the file asked for as a folder gives
// FALSE. Check Disk Space returns the free bytes when its flag is TRUE and the total when it is
// FALSE, taken from the {1000, 5000} disk entry. A drive the fake doesn't know gives "0".
TEST_F(FileStatements, TemporaryFilesExistenceAndDiskSpace) {
  engine.paths.SetupTempDir = "C:\\temp\\pkw\\";
  host.fileSystem.AddFolder("C:\\app");
  host.fileSystem.AddFile("C:\\app\\a.txt");
  host.fileSystem.disks["C:\\app\\"] = {1000, 5000};
  Run({"Get Temporary File|T1", "Get Temporary File|$T2$", "Does File/Folder Exist|F1|C:\\app\\a.txt|TRUE",
       "Does File/Folder Exist|F2|C:\\app|TRUE", "Does File/Folder Exist|F3|C:\\app|FALSE",
       "Does File/Folder Exist|F4|C:\\app\\a.txt|FALSE", "Check Disk Space|$FREE$|C:\\app\\|TRUE",
       "Check Disk Space|total|C:\\app\\|FALSE", "Check Disk Space|NONE|Q:\\|TRUE"});
  // Temporary files are numbered in call order inside SetupTempDir: pkw1.TMP, then pkw2.TMP.
  EXPECT_EQ(GetVariable(engine, "T1"), "C:\\temp\\pkw\\pkw1.TMP");
  EXPECT_EQ(GetVariable(engine, "T2"), "C:\\temp\\pkw\\pkw2.TMP");
  // The second file must exist on disk, not merely be named.
  EXPECT_TRUE(host.fileSystem.FileExists(GetVariable(engine, "T2")));
  EXPECT_EQ(GetVariable(engine, "F1"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "F2"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "F3"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "F4"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "FREE"), "1000");
  EXPECT_EQ(GetVariable(engine, "TOTAL"), "5000");
  EXPECT_EQ(GetVariable(engine, "NONE"), "0");
}

// Convert Path writes its result back into the named variable: TRUE gives the short form and FALSE
// the long one. The doubled backslash in S and the quotes and trailing backslash around L don't
// prevent the lookup. Extract Path with part 4 turns C:\a\b.txt into the parent of its folder,
// C:\.
TEST_F(FileStatements, ConvertAndExtractRewriteTheirVariable) {
  host.fileSystem.AddFolder("C:\\Program Files");
  host.fileSystem.shortPaths["C:\\Program Files"] = "C:\\PROGRA~1";
  host.fileSystem.AddFolder("C:\\PROGRA~1");
  host.fileSystem.longNames["C:\\PROGRA~1"] = "Program Files";
  Run({"Set Variable|S|C:\\\\Program Files", "Convert Path|S|TRUE", "Set Variable|L|\"C:\\PROGRA~1\\\"",
       "Convert Path|L|FALSE", "Set Variable|M|C:\\missing", "Convert Path|M|TRUE", "Set Variable|E|C:\\a\\b.txt",
       "Extract Path|E|4"});
  EXPECT_EQ(GetVariable(engine, "S"), "C:\\PROGRA~1");
  EXPECT_EQ(GetVariable(engine, "L"), "C:\\Program Files");
  EXPECT_EQ(GetVariable(engine, "M"), "C:\\missing") << "no short form: the path stays";
  EXPECT_EQ(GetVariable(engine, "E"), "C:\\");
}

// A tree three folders deep, a link inside it and a file outside it.
class FileTree : public FileStatements {
 protected:
  // Logged is true when any line in the host log contains part anywhere.
  bool Logged(const std::string& part) const {
    return std::any_of(host.log.begin(), host.log.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }
  // The extra true marks C:\t\link as a link folder. Names with a space and with embedded quotes
  // exercise the quoting of results, and C:\out lies outside every deleted tree.
  void SetUp() override {
    FileStatements::SetUp();
    FakeFiles& f = host.fileSystem;
    for (const char* d : {"C:\\t", "C:\\t\\a", "C:\\t\\a\\b", "C:\\t\\a\\b\\c", "C:\\out"}) f.AddFolder(d);
    f.AddFolder("C:\\t\\link", true);
    for (const char* p : {"C:\\t\\1.txt", "C:\\t\\a\\2.txt", "C:\\t\\a\\b\\3.log", "C:\\t\\a\\b\\c\\4.txt",
                          "C:\\t\\my file.txt", "C:\\t\\a\\say \"hi\".txt", "C:\\t\\link\\x.txt", "C:\\out\\keep.txt"})
      f.AddFile(p);
  }
};

// Find All Files takes a mask, a subfolder flag, a flag that adds folders, and a result variable.
// Results are joined with "|". A name holding a space or a quote is wrapped in double quotes, with
// each inner quote doubled. The contents of subfolders come before the folder's own files, so the
// deepest 4.txt comes first. Folders are listed after their contents, and a linked folder is
// listed but its x.txt is never found.
TEST_F(FileTree, FindAllFilesOrderAndQuoting) {
  struct Case {
    const char* what;
    const char* statement;
    const char* expected;
  };
  const Case cases[] = {
      {"flat", "Find All Files|C:\\t\\*.txt|FALSE|FALSE|R", "C:\\t\\1.txt|\"C:\\t\\my file.txt\""},
      {"subfolders first", "Find All Files|C:\\t\\*.txt|TRUE|FALSE|R",
       "C:\\t\\a\\b\\c\\4.txt|C:\\t\\a\\2.txt|\"C:\\t\\a\\say \"\"hi\"\".txt\"|C:\\t\\1.txt|\"C:\\t\\my file.txt\""},
      {"each folder after its contents, subfolders before files", "Find All Files|C:\\t\\*.log|TRUE|TRUE|$R$",
       "C:\\t\\a\\b\\c|C:\\t\\a\\b\\3.log|C:\\t\\a\\b|C:\\t\\a|C:\\t\\link"},
      {"a linked folder is listed, never entered", "Find All Files|C:\\t\\x.*|TRUE|TRUE|R",
       "C:\\t\\a\\b\\c|C:\\t\\a\\b|C:\\t\\a|C:\\t\\link"},
      {"no such folder", "Find All Files|C:\\none\\*.*|TRUE|TRUE|R", ""},
  };
  for (const Case& c : cases) {
    Run({c.statement});
    EXPECT_EQ(GetVariable(engine, "R"), c.expected) << c.what;
  }
  // The fake's busy flag must be cleared again once every search has finished.
  EXPECT_FALSE(host.busy);
}

// FindAllFiles is called directly here. The found callback raises stop after the first hit, so the
// result keeps that single, deepest file instead of being discarded.
TEST_F(FileTree, FindAllFilesCancelledKeepsWhatWasFound) {
  engine.run.SilentMode = false;
  host.cancel = true;
  FindOptions options;
  options.subfolders = true;
  std::atomic<bool> stop{false};
  options.stop = &stop;
  options.found = [&stop](const std::string&) { stop = true; };
  const std::vector<std::string> found = FindAllFiles(host.fileSystem, "C:\\t\\*.txt", options);
  EXPECT_EQ(found, std::vector<std::string>{"C:\\t\\a\\b\\c\\4.txt"});
}

// Matching files are removed in every subfolder, and a folder is removed once it is left empty, as
// happens to c. The given folder itself, folders still holding other files, the link with its
// contents and anything outside the tree all remain.
TEST_F(FileTree, DeleteFilesRecursiveKeepsTheFolderLinksAndWhatLiesOutside) {
  Run({"Delete Files Recursive|C:\\t\\*.txt"});
  FakeFiles& f = host.fileSystem;
  EXPECT_TRUE(f.FolderExists("C:\\t")) << "the given folder stays";
  // files.count gives 0 or 1, so a path still present fails the check.
  for (const char* gone : {"C:\\t\\1.txt", "C:\\t\\a\\2.txt", "C:\\t\\a\\b\\c\\4.txt", "C:\\t\\a\\b\\c"})
    EXPECT_FALSE(f.files.count(gone)) << gone;
  EXPECT_TRUE(f.files.count("C:\\t\\a\\b\\3.log")) << "not matching the mask";
  EXPECT_TRUE(f.FolderExists("C:\\t\\a\\b")) << "not empty";
  EXPECT_TRUE(f.files.count("C:\\t\\link\\x.txt")) << "a link is never entered";
  EXPECT_TRUE(f.FolderExists("C:\\t\\link")) << "nor removed";
  EXPECT_TRUE(f.files.count("C:\\out\\keep.txt"));
}

// Each path is empty, is a drive or share root, or reaches a root through dots, "..", forward
// slashes or device prefixes. Every one must be refused with a log line before any folder is
// listed or anything is deleted.
TEST_F(FileTree, DeleteFilesRecursiveRefusesRootsAndTheEmptyPath) {
  for (const char* path : {"", "*.*", "C:\\*.*", "C:*.*", "\\\\srv\\share\\*.*", "\\\\?\\C:\\*.*", "C:\\.\\*.*",
                           "C:/*.*", "C:\\..\\*.*", "C:\\t\\..\\*.*", "C:.\\*.*", "\\\\.\\C:\\.\\*.*", "//?/C:\\*.*",
                           "C:\\/*.*", "C:\\ProgramData\\{8C3D2A4E-1F00-4B6A-9E11-2F3C4D5E6F70}\\..\\..\\*.*"}) {
    // listings is never reset, so it must stay 0 across all the paths, not just the last one.
    host.fileSystem.deleted.clear();
    host.log.clear();
    // C: is registered as an existing folder, so a refusal cannot come from a missing root.
    host.fileSystem.AddFolder("C:");
    Run({std::string("Delete Files Recursive|") + path});
    EXPECT_TRUE(host.fileSystem.deleted.empty()) << "path \"" << path << "\"";
    EXPECT_EQ(host.fileSystem.listings, 0) << "path \"" << path << "\"";
    EXPECT_TRUE(Logged("Delete Files Recursive refused")) << "path \"" << path << "\"";
  }
}

// A refused delete logs the path as given together with the reason, and the script goes on to the
// next statement. Here the target is the folder the path finally resolves to, as given by
// finalPaths, not just the path text.
TEST_F(FileTree, DeleteFilesRecursiveRefusesLinksAndSystemFoldersAndGoesOn) {
  FakeFiles& f = host.fileSystem;
  f.AddFolder("C:\\users\\u");
  f.AddFile("C:\\users\\u\\letter.doc");
  f.AddFolder("C:\\t\\home");
  f.finalPaths["C:\\t\\home"] = "C:\\users\\u";  // a link on the way that is no reparse point here
  struct Case {
    const char* what;
    const char* path;
    const char* reason;
  };
  for (const Case& c : {Case{"the folder is a link", "C:\\t\\link\\*.*", "a link or junction"},
                        {"the profile", "C:\\users\\u\\*.*", "the system folder \"C:\\users\\u\" or one holding it"},
                        {"the profile through a dot", "C:\\users\\u\\.\\*.*", "the system folder"},
                        {"the users root", "C:\\users\\*.*", "the system folder"},
                        {"a folder naming the profile", "C:\\t\\home\\*.*", "the system folder"}}) {
    host.log.clear();
    Run({std::string("Delete Files Recursive|") + c.path, "Set Variable|AFTER|yes"});
    EXPECT_TRUE(f.deleted.empty()) << c.what;
    EXPECT_EQ(GetVariable(engine, "AFTER"), "yes") << c.what << ": the script goes on";
    // The log quotes the path exactly as written in the statement, followed by ": " and the
    // reason.
    EXPECT_TRUE(Logged(std::string("refused \"") + c.path + "\": " + c.reason)) << c.what;
  }
  EXPECT_TRUE(f.files.count("C:\\t\\link\\x.txt"));
  EXPECT_TRUE(f.files.count("C:\\users\\u\\letter.doc"));
}

// Nested folders with 40-character names are added until the path passes 300 characters. Each
// statement must log exactly one "skipped ... the path is too long" line for that tree, and the
// unreachable file must stay.
TEST_F(FileTree, PathsTooLongToReachAreLoggedNotSkippedSilently) {
  FakeFiles& f = host.fileSystem;
  std::string deep = "C:\\t\\deep";
  f.AddFolder(deep);
  // 'a' + n changes the repeated letter at each level, so no two levels share a name.
  for (int n = 0; deep.size() < 300; ++n) f.AddFolder(deep += "\\" + std::string(40, static_cast<char>('a' + n)));
  f.AddFile(deep + "\\far.txt");
  Run({"Find All Files|C:\\t\\deep\\*.txt|TRUE|FALSE|R", "Delete Files Recursive|C:\\t\\deep\\*.*"});
  const auto logged = [&](const char* statement) {
    return std::count_if(host.log.begin(), host.log.end(), [&](const std::string& line) {
      return line.find(std::string(statement) + " skipped \"C:\\t\\deep\\") != std::string::npos &&
             line.find("the path is too long") != std::string::npos;
    });
  };
  EXPECT_EQ(logged("Find All Files"), 1);
  EXPECT_EQ(logged("Delete Files Recursive"), 1);
  EXPECT_TRUE(f.files.count(deep + "\\far.txt")) << "out of reach, so still there";
}

TEST_F(FileStatements, ReadLineByLineThenAgainFromTheTop) {
  host.fileSystem.AddFile("C:\\t.txt", {"one", "two", "three"});
  Run({"Read from Text File|C:\\t.txt|L|E", "Set Variable|L1|$L$", "Set Variable|E1|$E$",
       "Read from Text File|C:\\T.TXT|L|E", "Set Variable|L2|$L$", "Set Variable|E2|$E$",
       "Read from Text File|C:\\t.txt|L|E", "Set Variable|L3|$L$", "Set Variable|E3|$E$",
       "Read from Text File|C:\\t.txt|L|E", "Set Variable|L4|$L$", "Set Variable|E4|$E$",
       "Read from Text File|#READALL\\C:\\t.txt|ALL|E5", "Read from Text File|C:\\none.txt|N|E6"});
  const char* expected[][2] = {{"one", "FALSE"}, {"two", "FALSE"}, {"three", "TRUE"}, {"one", "FALSE"}};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(GetVariable(engine, "L" + std::to_string(n + 1)), expected[n][0]) << "read " << n + 1;
    EXPECT_EQ(GetVariable(engine, "E" + std::to_string(n + 1)), expected[n][1]) << "read " << n + 1;
  }
  EXPECT_EQ(GetVariable(engine, "ALL"), "two$NEWLINE$three") << "the same file: read all goes on from the next line";
  EXPECT_EQ(GetVariable(engine, "E5"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "E6"), "TRUE") << "a missing file is at its end";
  EXPECT_EQ(GetVariable(engine, "N"), "");
}

// With FALSE the text is appended and with TRUE it is inserted at the top, split into lines at
// $NEWLINE$. Appending "last" to a,b and then inserting x,y gives x,y,a,b,last. The read-only mark
// is cleared first. Each write closes the open reader, so the next read starts at "x". A file that
// doesn't exist is created.
TEST_F(FileStatements, WriteAppendsOrInsertsAndRestartsTheReader) {
  host.fileSystem.AddFile("C:\\w.txt", {"a", "b"});
  host.fileSystem.readOnly.insert("C:\\w.txt");
  Run({"Read from Text File|C:\\w.txt|L|E", "Write to Text File|C:\\w.txt|last|FALSE",
       "Write to Text File|C:\\w.txt|x$NEWLINE$y|TRUE", "Read from Text File|C:\\w.txt|L|E",
       "Write to Text File|C:\\new.txt|only|TRUE"});
  winlib::TStringList& lines = host.fileSystem.files["C:\\w.txt"];
  EXPECT_EQ(lines.CommaText(), "x,y,a,b,last");
  EXPECT_FALSE(host.fileSystem.readOnly.count("C:\\w.txt"));
  EXPECT_EQ(GetVariable(engine, "L"), "x") << "the write closed the reader: it starts again";
  EXPECT_EQ(host.fileSystem.files["C:\\new.txt"].CommaText(), "only");
}

// A locked file keeps its contents, no message box appears, and the following statement still
// runs.
TEST_F(FileStatements, FailedWriteKeepsTheFileAndTheRunGoesOn) {
  host.fileSystem.AddFile("C:\\locked.txt", {"original"});
  host.fileSystem.lockedFiles.insert("C:\\locked.txt");
  Run({"Write to Text File|C:\\locked.txt|new|FALSE", "Set Variable|AFTER|1"});
  EXPECT_EQ(host.fileSystem.files["C:\\locked.txt"].CommaText(), "original");
  EXPECT_EQ(GetVariable(engine, "AFTER"), "1");
  EXPECT_TRUE(host.boxes.empty());
}

}  // namespace
}  // namespace pkw::test
