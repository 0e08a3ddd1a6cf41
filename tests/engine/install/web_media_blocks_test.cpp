// The web media driver's decisions on where a block comes from: found by its revision stamp,
// fetched and extracted, taken from a local archive or the OFFLINE copy, moved by media mode 2,
// and names that would leave the data folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "messages/messages.h"
#include "web_media_fixture.h"

namespace pkw::test {
namespace {

// A block folder with its stamp file counts as ready: Prepare returns the empty string for success
// and makes no media call.
TEST_F(WebMedia, StampedBlockIsNotFetchedAgain) {
  host.fileSystem.folders.insert(kBlockFolder);
  host.fileSystem.files[kStamp] = {};
  EXPECT_EQ(Prepare(), "");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(WebMedia, NothingIsFetchedForAnUninstall) {
  engine.variables.Define("REMOVE", "TRUE");
  EXPECT_EQ(Prepare(), "");
  EXPECT_TRUE(Calls().empty());
  // An uninstall also writes no stamp.
  EXPECT_FALSE(Stamped());
}

TEST_F(WebMedia, UnstampedBlockIsEmptiedDownloadedExtractedAndStamped) {
  host.fileSystem.folders.insert(kBlockFolder);
  // A file left in the block folder is removed before the download starts.
  host.fileSystem.files[kData + kBlock + "stale.txt"] = {};
  engine.variables.Define("COPYWEBLOCK", "D:\\keep");
  engine.variables.Define("QARN_COMPRESS_INSTALLER_CACHE", "TRUE");
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(host.fileSystem.files.count(kData + kBlock + "stale.txt"), 0u) << "left by an interrupted fetch";
  EXPECT_EQ(Calls(), (std::vector<std::string>{"grab", "extract"}));
  ASSERT_EQ(host.media.grabs.size(), 1u);
  const GrabMediaRequest& grab = host.media.grabs[0];
  EXPECT_EQ(grab.urls, settings.urls);
  EXPECT_EQ(grab.fileName, kArchive);
  // The download's progress prefix is message 13 followed by the block name; the extraction's is
  // message 15.
  EXPECT_EQ(grab.progressPrefix, engine.messages.Text(13) + "DATA");
  ASSERT_EQ(host.media.extracts.size(), 1u);
  const ExtractMediaRequest& extract = host.media.extracts[0];
  EXPECT_EQ(extract.archive, kArchive);
  EXPECT_EQ(extract.targetDir, kData);
  EXPECT_EQ(extract.tempDir, "C:\\temp\\qarn\\");
  // A downloaded archive is not kept after extraction, unlike a local archive beside the setup.
  EXPECT_FALSE(extract.keepArchive);
  EXPECT_EQ(extract.password, "pw");
  EXPECT_EQ(extract.progressPrefix, engine.messages.Text(15) + "DATA");
  EXPECT_EQ(extract.copyWebBlock, "D:\\keep");
  EXPECT_TRUE(extract.compressCopy);
  EXPECT_TRUE(Stamped());
  // A second statement needing the block finds the stamp.
  EXPECT_EQ(Prepare(), "");
  // The count stays at two, so the second Prepare made no further call.
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(WebMedia, LocalArchiveFirstThenDownloadedOnceRejected) {
  host.fileSystem.files["C:\\setup\\DATA.7zip"] = {};
  // The local archive fails first, the user picks a fresh copy, and the download and its
  // extraction then succeed.
  host.media.answers = {Failed("#7"), MediaAnswer{}, MediaAnswer{}};
  host.media.freshCopyChoices = {true};
  EXPECT_EQ(Prepare(), "");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"extract", "ask extract", "grab", "extract"}));
  EXPECT_EQ(host.media.extracts[0].archive, "C:\\setup\\DATA.7zip");
  EXPECT_TRUE(host.media.extracts[0].keepArchive);
  EXPECT_EQ(host.media.extracts[1].archive, kArchive);
  // The rejected archive is recorded upper-cased, so that a later run does not try it again.
  EXPECT_GE(engine.run.RejectedLocalArchives.IndexOf("C:\\SETUP\\DATA.7ZIP"), 0);
  // SFXPATH, when set, is where the local archive is looked for.
  ResetEngine(engine);
  host = FakeHost();
  SetUp();
  engine.variables.Define("SFXPATH", "D:\\media");
  host.fileSystem.files["D:\\media\\DATA.7zip"] = {};
  EXPECT_EQ(Prepare(), "");
  ASSERT_EQ(host.media.extracts.size(), 1u);
  EXPECT_EQ(host.media.extracts[0].archive, "D:\\media\\DATA.7zip");
}

TEST_F(WebMedia, OfflineBlockIsCopiedFromTheLocalMedia) {
  engine.paths.LocalDataDir = "C:\\setup\\data\\";
  // The OFFLINE block is copied from LocalDataDir instead of downloaded, and its stamp is a file
  // named by the revision code inside the block folder.
  const std::string stamp = kData + "OFFLINE\\" + kRevision;
  EXPECT_EQ(Prepare("OFFLINE\\"), "");
  ASSERT_EQ(host.media.copies.size(), 1u);
  EXPECT_EQ(host.media.copies[0].sourceDir, "C:\\setup\\data\\");
  EXPECT_EQ(host.media.copies[0].targetDir, kData);
  EXPECT_EQ(host.fileSystem.files.count(stamp), 1u);
  // A failed copy: the block folder is gone and the error is message 12.
  ResetEngine(engine);
  host = FakeHost();
  SetUp();
  host.media.answers = {Failed("disk full")};
  // A failed copy returns message 12, removes the partly filled block folder and writes no stamp.
  EXPECT_EQ(Prepare("OFFLINE\\"), engine.messages.Text(12));
  EXPECT_FALSE(host.fileSystem.FolderExists("C:\\data\\OFFLINE"));
  EXPECT_EQ(host.fileSystem.files.count(stamp), 0u);
}

TEST_F(WebMedia, MediaModeTwoMovesEarlierBlocksIntoTheNewDataFolder) {
  engine.script.MediaMode = Media::Web;
  host.probes.folders[0x23] = "C:\\ProgramData";  // all users
  host.probes.folders[0x1C] = "C:\\Users\\ann\\AppData\\Local";
  engine.variables.Define("ALLUSERS", "FALSE");
  host.fileSystem.files["C:\\Users\\ann\\AppData\\Local\\" + kRevision + "\\" + kBlock + kRevision] = {};
  host.fileSystem.folders.insert("C:\\Users\\ann\\AppData\\Local\\" + kRevision + "\\DATA");
  EXPECT_EQ(Prepare(), "");
  const std::string perUser = "C:\\Users\\ann\\AppData\\Local\\" + kRevision + "\\";
  // In web mode with ALLUSERS FALSE, the data folder, media root and last data folder all become
  // the per-user revision folder.
  EXPECT_EQ(engine.paths.SetupDataDir, perUser);
  EXPECT_EQ(engine.paths.MediaRootDir, perUser);
  EXPECT_EQ(engine.paths.LastDataDir, perUser);
  // ALLUSERS changed: the blocks placed so far move over, the last found first.
  engine.variables.Define("ALLUSERS", "TRUE");
  host.media.subfolders = {"DATA", "OFFLINE"};
  host.fileSystem.files["C:\\ProgramData\\" + kRevision + "\\" + kBlock + kRevision] = {};
  host.fileSystem.folders.insert("C:\\ProgramData\\" + kRevision + "\\DATA");
  EXPECT_EQ(Prepare(), "");
  const std::string allUsers = "C:\\ProgramData\\" + kRevision + "\\";
  EXPECT_EQ(Calls(), (std::vector<std::string>{"move " + perUser + "OFFLINE -> " + allUsers + "OFFLINE",
                                               "move " + perUser + "DATA -> " + allUsers + "DATA"}));
  // LastDataDir follows the move, so a later change of ALLUSERS moves the blocks from the new
  // place.
  EXPECT_EQ(engine.paths.LastDataDir, allUsers);
}

TEST_F(WebMedia, BlockNamesOutsideTheDataFolderAreRefused) {
  // The first two leave or nest below the data folder, "DATA" lacks the trailing backslash that
  // the accepted "OFFLINE\\" has, and the last two are roots; each gets an error before any media
  // call.
  for (const char* block : {"..\\", "a\\b\\", "DATA", "C:\\", "\\"}) {
    EXPECT_NE(Prepare(block), "") << block;
    EXPECT_TRUE(Calls().empty()) << block;
  }
}

}  // namespace
}  // namespace pkw::test
