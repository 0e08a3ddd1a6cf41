#include "core/variables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <list>

#include "core/engine_state.h"
#include "core/errors.h"
#include "portable/threads.h"

using namespace pkw;

namespace {

class Variables : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ScriptVariables.Clear();
    BindVariableWrites(&Engine().run);  // the run whose switches writes follow
    Engine().run.SilentMode = false;
    Engine().run.CommandLineOverrides.Clear();
    Engine().paths.SupportDir.clear();
  }
};

TEST_F(Variables, UndefinedDiffersFromEmpty) {
  EXPECT_EQ(GetVariable("NOPE"), "");
  EXPECT_FALSE(IsVariableDefined("NOPE"));
  DefineVariable("EMPTY", "", kContextInitialization);
  EXPECT_EQ(GetVariable("empty"), "");
  EXPECT_TRUE(IsVariableDefined("Empty"));
  EXPECT_FALSE(IsVariableDefined(""));
}

TEST_F(Variables, DefineKeepsTheFirstSpelling) {
  DefineVariable("", "x", "Set Variable Action");
  EXPECT_EQ(ExportVariables(), "");
  DefineVariable("PATH", "1", "Set Variable Action");
  DefineVariable("Path", "2", "Set Variable Action");
  EXPECT_EQ(ExportVariables(), "PATH,2");
}

TEST_F(Variables, SilentModeLocksCommandLineValues) {
  struct Case {
    bool silent;
    std::string_view context;
    const char* expected;
  };
  for (Case c : {Case{true, "Set Variable Action", "5"},
                 {true, "Edit1Change", "5"},
                 {true, "inject override command line", "5"},
                 {true, kContextInjectOverride, "7"},
                 {false, "Set Variable Action", "7"}}) {
    Reset();
    Engine().run.CommandLineOverrides.Add("X");
    Engine().run.CommandLineOverrides.Add("5");
    SetVariable("X", "5", kContextInjectOverride);
    Engine().run.SilentMode = c.silent;
    SetVariable("x", "7", c.context);
    EXPECT_EQ(GetVariable("X"), c.expected) << c.silent << " " << c.context;
    DefineVariable("X", "8", c.context);  // an existing name goes through the same lock
    EXPECT_EQ(GetVariable("X"), std::string(c.expected) == "5" ? "5" : "8");
  }
}

TEST_F(Variables, OverrideLockLooksOnlyAtNamePositions) {
  Engine().run.SilentMode = true;
  Engine().run.CommandLineOverrides = winlib::TStringList{"A", "X", "X", "1"};  // X is first seen as A's value
  SetVariable("X", "1", kContextInjectOverride);
  SetVariable("X", "2", "Set Variable Action");
  EXPECT_EQ(GetVariable("X"), "1");

  Engine().run.CommandLineOverrides = winlib::TStringList{"B", "Y"};  // Y only as a value: not locked
  SetVariable("Y", "2", "Set Variable Action");
  EXPECT_EQ(GetVariable("Y"), "2");
}

TEST_F(Variables, SilentWriteCreatesUpperCaseName) {
  Engine().run.SilentMode = true;
  SetVariable("MixedCase\xE9", "v", "Set Variable Action");
  EXPECT_EQ(ExportVariables(), "MIXEDCASE\xC9,v");
  Engine().run.SilentMode = false;
  SetVariable("Other", "w", "Set Variable Action");
  EXPECT_TRUE(ExportVariables().find("Other,w") != std::string::npos);
}

TEST_F(Variables, TextBooleans) {
  for (const char* t : {"TRUE", "true", "True", "tRuE", "-1"}) EXPECT_TRUE(TextToBool(t)) << t;
  for (const char* t : {"1", "yes", " TRUE", "TRUE ", "", "FALSE", "-1 ", "ERROR"}) EXPECT_FALSE(TextToBool(t)) << t;
  EXPECT_EQ(BoolToText(true), "TRUE");
  EXPECT_EQ(BoolToText(false), "FALSE");
}

TEST_F(Variables, ExpandPath) {
  DefineVariable("TARGETDIR", "C:\\Program Files\\", kContextInitialization);
  DefineVariable("SHARE", "\\\\server\\share\\", kContextInitialization);
  struct Case {
    const char* in;
    const char* out;
  };
  for (Case c : {Case{"$TARGETDIR$\\bin", "C:\\Program Files\\bin"},
                 {"$SHARE$\\x", "\\\\server\\share\\x"},
                 {"\\\\host\\s\\\\d", "\\\\host\\s\\d"},
                 {"a\\\\\\b", "a\\\\b"},
                 {"a\\\\\\\\b", "a\\\\b"},
                 {"$TARGETDIR$", "C:\\Program Files\\"},
                 {"plain/$UNDEF$", "plain/$UNDEF$"},
                 {"", ""}}) {
    EXPECT_EQ(ExpandPath(c.in), c.out) << c.in;
  }
}

TEST_F(Variables, NewlineMarkers) {
  EXPECT_EQ(NewlineMarkersToCrLf("a$NEWLINE$b$newline$c$NewLine$"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(NewlineMarkersToCrLf("$NEWLINE"), "$NEWLINE");
  EXPECT_EQ(CrLfToNewlineMarkers("a\r\nb\rc\nd\n\r"), "a$NEWLINE$b\rc\nd\n\r");
  EXPECT_EQ(NewlineMarkersToCrLf(CrLfToNewlineMarkers("x\r\n\r\ny")), "x\r\n\r\ny");
}

TEST_F(Variables, GetVariableValueByNameOrReference) {
  DefineVariable("DIR", "$BASE$\\sub", kContextInitialization);
  DefineVariable("BASE", "C:", kContextInitialization);
  DefineVariable("EMPTY", "", kContextInitialization);
  struct Case {
    const char* ref;
    const char* value;
    const char* valueNX;
  };
  for (Case c : {Case{"DIR", "C:\\sub", "C:\\sub"},
                 {"$DIR$", "C:\\sub", "C:\\sub"},
                 {"$dir$", "C:\\sub", "C:\\sub"},
                 {"EMPTY", "", ""},
                 {"MISSING", "", "$QARNNX$"},
                 {"$MISSING$", "", "$QARNNX$"},
                 {"$$", "", "$QARNNX$"},
                 {"$DIR", "", "$QARNNX$"}}) {
    EXPECT_EQ(GetVariableValue(c.ref), c.value) << c.ref;
    EXPECT_EQ(GetVariableValueNX(c.ref), c.valueNX) << c.ref;
  }
}

TEST_F(Variables, ExportOrderFollowsTheTable) {
  for (const char* name : {"TARGETDIR", "SILENT", "WINDIR", "SYSDIR", "REBOOT", "ALLUSERS"})
    DefineVariable(name, "v", kContextInitialization);
  // Buckets 0, 6, 18 (SYSDIR after WINDIR, newest first), 20 (REBOOT after SILENT).
  EXPECT_EQ(ExportVariables(), "ALLUSERS,v,TARGETDIR,v,SYSDIR,v,WINDIR,v,REBOOT,v,SILENT,v");
}

TEST_F(Variables, ImportOfExportRestoresTheStore) {
  const std::pair<std::string, std::string> vars[] = {
      {"PLAIN", "value"},   {"BLANK", "two words"},   {"QUOTE", "say \"hi\""},         {"COMMA", "a,b"},
      {"EMPTY", ""},        {"CRLF", "line\r\nnext"}, {"NUL", std::string("a\0b", 3)}, {"DOLLAR", "$TARGETDIR$"},
      {"HIGH", "\xE9t\xE9"}};
  for (const auto& [n, v] : vars) DefineVariable(n, v, kContextInitialization);
  std::string text = ExportVariables();
  ScriptVariables.Clear();
  DefineVariable("STALE", "x", kContextInitialization);
  ASSERT_TRUE(ImportVariables(text));
  EXPECT_FALSE(IsVariableDefined("STALE"));
  for (const auto& [n, v] : vars) EXPECT_EQ(GetVariable(n), v) << n;
  EXPECT_EQ(ExportVariables(), text);
}

TEST_F(Variables, GarbledImportKeepsTheStore) {
  DefineVariable("KEEP", "me", kContextInitialization);
  for (const char* text : {"", "   ", "\"A,1", "A", "A,1,B", ",x", "A,1,,2", "\"A\"B,1", "A,\"1\"x"}) {
    EXPECT_FALSE(ImportVariables(text)) << text;
    EXPECT_EQ(ExportVariables(), "KEEP,me") << text;
  }
  EXPECT_TRUE(ImportVariables("A, 1 B \"\""));  // blanks separate items too
  EXPECT_EQ(GetVariable("A"), "1");
  EXPECT_EQ(GetVariable("B"), "");
  EXPECT_FALSE(IsVariableDefined("KEEP"));
}

TEST_F(Variables, DialogFilePathAndVersionParts) {
  Engine().paths.SupportDir = "C:\\Temp\\pkw\\";
  EXPECT_EQ(DialogFilePath(Engine().paths, "Welcome"), "C:\\Temp\\pkw\\Welcome.dfm");

  std::string version = "6.1.7600.16385";
  std::vector<int32_t> parts;
  for (int i = 0; i < 5; ++i) parts.push_back(NextVersionPart(version));
  EXPECT_EQ(parts, (std::vector<int32_t>{6, 1, 7600, 16385, 0}));
  EXPECT_EQ(version, "");

  version = "1.x.3";
  EXPECT_EQ(NextVersionPart(version), 1);
  EXPECT_THROW(NextVersionPart(version), EConvertError);
  EXPECT_EQ(version, "x.3");
  version = "beta";
  EXPECT_EQ(NextVersionPart(version), 0);
  EXPECT_EQ(version, "");
}

// Writers, readers and exporters on several threads: the one lock keeps the table whole and
// an export never meets a write in the middle of its walk.
TEST_F(Variables, ConcurrentWritesReadsAndExports) {
  std::atomic<bool> failed{false};
  std::list<winlib::WorkerThread> threads;  // a list: a thread never moves
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failed] {
      try {
        for (int i = 0; i < 2000; ++i) {
          std::string name = "V" + std::to_string((i * 7 + t) % 300);
          switch ((i + t) % 4) {
            case 0:
              SetVariable(name, std::to_string(i), "Worker Action");
              break;
            case 1:
              GetVariable(name);
              break;
            case 2:
              ExpandVariables("$" + name + "$/$V1$");
              break;
            case 3:
              if (i % 50 == 3) ExportVariables();
              break;
          }
        }
      } catch (...) {
        failed = true;
      }
    });
  }
  for (auto& th : threads) th.Join();
  EXPECT_FALSE(failed);
  EXPECT_LE(ScriptVariables.ExportPairs(*std::make_unique<winlib::TStringList>()), 600);
}

}  // namespace
