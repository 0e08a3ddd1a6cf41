#pragma once
// The web media driver against the fake host and media threads: a data folder, one block
// "DATA\\" with its archive and revision stamp, and the download settings a "Web Media Block"
// statement would have left.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/variables.h"
#include "install/web_media.h"
#include "script_fixture.h"
#include "script_test.h"

namespace pkw::test {

class WebMedia : public ScriptTest {
 protected:
  // The fixture's own: another fixture linked into the same test program has a kRevision too.
  static inline const std::string kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
  static inline const std::string kData = "C:\\data\\";
  static inline const std::string kBlock = "DATA\\";
  static inline const std::string kBlockFolder = "C:\\data\\DATA";  // as the fake keeps folders
  static inline const std::string kStamp = kData + kBlock + kRevision;
  static inline const std::string kArchive = kData + "DATA.7zip";
  static inline const std::string kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

  void SetUp() override {
    ScriptTest::SetUp();
    engine.product.RevisionCode = kRevision;
    engine.paths.SetupDataDir = kData;
    engine.variables.Define("EXEDIR", "C:\\setup\\");
    settings.urls = {"https://example.test/DATA.7zip"};
    settings.archivePath = kArchive;
    settings.password = "pw";
  }
  void RecordSha(const std::string& sha) {
    engine.script.CompilerVariables.Add(BlockSha256VariableName(kBlock));
    engine.script.CompilerVariables.Add(sha);
  }
  // The error text PrepareWebMedia raised, '' when it answered true.
  std::string Prepare(const std::string& block = kBlock) {
    try {
      EXPECT_TRUE(PrepareWebMedia(host, engine, block, settings));
      EXPECT_FALSE(host.busy) << "the worker busy flag is cleared";
      return std::string();
    } catch (const Exception& e) {
      EXPECT_FALSE(host.busy) << "the worker busy flag is cleared after an error too";
      return e.what();
    }
  }
  bool Stamped() const { return host.fileSystem.files.count(kStamp) > 0; }
  std::vector<std::string>& Calls() { return host.media.calls; }
  static MediaAnswer Failed(std::string error = "failed") {
    MediaAnswer a;
    a.result = false;
    a.errorText = std::move(error);
    return a;
  }

  WebMediaSettings settings;
};

}  // namespace pkw::test
