/*
 * StateTest builds each engine through Reset and serves the fake files and registry of its
 * StateHost, so a test seeds files with AddFile, runs an install step and reads the result back
 * with FileLines. StateHost overrides three FakeHost answers: the all-users permission, the
 * program path and the install system. The folder constants join a root, a revision code and a
 * trailing backslash, which is the shape the tests expect state files under.
 */
#pragma once
// Test-only: a fake host whose program folder and administrator answer can change, fixed
// product and revision codes, and a fresh engine around each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/components.h"
#include "core/engine_state.h"
#include "install/installed_state.h"
#include "install/recorded_actions.h"
#include "engine_fixture.h"
#include "script_fixture.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw::test {

inline const std::string kProduct = "{11111111-2222-3333-4444-555555555555}";
inline const std::string kRevision = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
inline const std::string kOldRevision = "{0F0F0F0F-1111-2222-3333-444444444444}";
inline const std::string kAllUsersRoot = "C:\\ProgramData\\";
inline const std::string kPerUserRoot = "C:\\Users\\u\\AppData\\Local\\";
// For example, the running revision's all-users folder is "C:\\ProgramData\\" + kRevision + "\\";
// the tests put "pkwstub.dat" in it, after the base name of programPath.
inline const std::string kAllUsersFolder = kAllUsersRoot + kRevision + "\\";
inline const std::string kPerUserFolder = kPerUserRoot + kRevision + "\\";

class StateHost : public FakeHost {
 public:
  // Defaults to true, so a run may choose the all-users folder unless a test turns this off.
  bool admin = true;
  std::string programPath = "C:\\setup\\pkwstub.exe";
  IInstallSystem* otherSystem = nullptr;  // replaces `system` when set

  bool MayInstallForAllUsers() override { return admin; }
  std::string ProgramPath() override { return programPath; }
  // The pointer is not owned, so whatever it points at must outlive every call made through the
  // host.
  IInstallSystem& InstallSystem() override { return otherSystem ? *otherSystem : system; }
};

inline std::vector<std::string> LinesOf(const winlib::TStringList& list) { return list.Lines(); }

// A whole state file: components Program (selected, 2048 bytes) and Extras (not selected,
// 4096 bytes), the target folders and one kept variable, PORT.
inline std::vector<std::string> SampleState(const std::string& targetDir = "C:\\Apps\\TvDraft\\") {
  return {"Program", "Extras", "$",         "TRUE",    "FALSE",        "$",
          "$",       "$",      "$",         "Program", "2048",         "Extras",
          "4096",    "$",      targetDir,   "FALSE",   "TvDraft Menu", "C:\\setup\\data\\",
          "PORT",    "COM3",   "QARN64WOW", "x64"};
}

class StateTest : public EngineTest {
 protected:
  // Every test starts from a freshly reset engine; loops that run several cases call Reset again
  // themselves, because one fixture is shared.
  void SetUp() override { Reset(); }

  // Resets only the engine: host files, folders and registry keep their contents until a test
  // clears them.
  void Reset() {
    ResetEngine(engine);
    engine.product.ProductCode = kProduct;
    engine.product.RevisionCode = kRevision;
    engine.script.MediaMode = Media::SelfExtracting;
    engine.paths.SetupDataDir = "C:\\setup\\data\\";
  }

  // The parent folders are made first so that checks for the folder's existence see it too; an
  // existing file at the same path is replaced.
  void AddFile(const std::string& path, const std::vector<std::string>& lines) {
    host.fileSystem.ForceFolders(FakeFiles::Parent(path));
    winlib::TStringList list;
    for (const std::string& line : lines) list.Add(line);
    host.fileSystem.files[path] = list;
  }
  std::vector<std::string> FileLines(const std::string& path) {
    auto it = host.fileSystem.files.find(path);
    // An absent file reads as the single line "<missing>", so a comparison can tell it apart from
    // an empty file.
    return it == host.fileSystem.files.end() ? std::vector<std::string>{"<missing>"} : it->second.Lines();
  }

  StateHost host;
};

}  // namespace pkw::test
