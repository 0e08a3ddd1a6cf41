/*
 * Tests the engine's variable store through free functions that take the engine state whose store
 * and switches they use. Names compare without case, a name keeps its first spelling, and in
 * silent mode a name given on the command line keeps that value against any write but the override
 * injection. Further tests cover text booleans, path expansion, newline markers, lookup by name or
 * $NAME$ reference, export order, and the export/import round trip. The last group runs the store
 * under concurrent writes, reads, exports and copies. The fixture clears the shared engine before
 * each test, while the StateStore tests build their own EngineState values.
 */
#include "core/variables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <list>

#include "core/engine_state.h"
#include "core/errors.h"
#include "engine_fixture.h"
#include "portable/threads.h"

using namespace pkw;

namespace {

// Reset empties the store, turns silent mode off, drops the command-line overrides and clears the
// support folder. SetUp calls it, and row loops call it again so each row starts clean.
class Variables : public pkw::test::EngineTest {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    engine.variables.Clear();
    engine.run.SilentMode = false;
    engine.run.CommandLineOverrides.Clear();
    engine.paths.SupportDir.clear();
  }
};

// GetVariable returns "" both for an unknown name and for an empty value, so only
// IsVariableDefined tells them apart. An empty name is never defined.
TEST_F(Variables, UndefinedDiffersFromEmpty) {
  EXPECT_EQ(GetVariable(engine, "NOPE"), "");
  EXPECT_FALSE(IsVariableDefined(engine, "NOPE"));
  DefineVariable(engine, "EMPTY", "", kContextInitialization);
  EXPECT_EQ(GetVariable(engine, "empty"), "");
  EXPECT_TRUE(IsVariableDefined(engine, "Empty"));
  EXPECT_FALSE(IsVariableDefined(engine, ""));
}

// Defining an empty name stores nothing. Redefining "PATH" as "Path" replaces the value but keeps
// the first spelling.
TEST_F(Variables, DefineKeepsTheFirstSpelling) {
  DefineVariable(engine, "", "x", "Set Variable Action");
  EXPECT_EQ(ExportVariables(engine), "");
  DefineVariable(engine, "PATH", "1", "Set Variable Action");
  DefineVariable(engine, "Path", "2", "Set Variable Action");
  EXPECT_EQ(ExportVariables(engine), "PATH,2");
}

TEST_F(Variables, SilentModeLocksCommandLineValues) {
  struct Case {
    bool silent;
    std::string_view context;
    const char* expected;
  };
  // The lock holds only when silent and the context is not kContextInjectOverride. A context whose
  // text merely reads like an injection is locked too.
  for (Case c : {Case{true, "Set Variable Action", "5"},
                 {true, "Edit1Change", "5"},
                 {true, "inject override command line", "5"},
                 {true, kContextInjectOverride, "7"},
                 {false, "Set Variable Action", "7"}}) {
    // Each row rebuilds the same start: X is listed as a name/value pair in the overrides and
    // injected with 5, before the row's silent switch is set.
    Reset();
    engine.run.CommandLineOverrides.Add("X");
    engine.run.CommandLineOverrides.Add("5");
    SetVariable(engine, "X", "5", kContextInjectOverride);
    engine.run.SilentMode = c.silent;
    // The write uses lower-case "x" to show that the lock matches names without case.
    SetVariable(engine, "x", "7", c.context);
    EXPECT_EQ(GetVariable(engine, "X"), c.expected) << c.silent << " " << c.context;
    DefineVariable(engine, "X", "8", c.context);  // an existing name goes through the same lock
    // A locked X still reads 5 after the define; otherwise the define's 8 lands.
    EXPECT_EQ(GetVariable(engine, "X"), std::string(c.expected) == "5" ? "5" : "8");
  }
}

// The overrides list alternates name and value, and only name positions (0, 2, ...) lock a
// variable. In the first list X is locked by position 2; in the second, Y appears only at position
// 1.
TEST_F(Variables, OverrideLockLooksOnlyAtNamePositions) {
  engine.run.SilentMode = true;
  engine.run.CommandLineOverrides = winlib::TStringList{"A", "X", "X", "1"};  // X is first seen as A's value
  SetVariable(engine, "X", "1", kContextInjectOverride);
  SetVariable(engine, "X", "2", "Set Variable Action");
  EXPECT_EQ(GetVariable(engine, "X"), "1");

  engine.run.CommandLineOverrides = winlib::TStringList{"B", "Y"};  // Y only as a value: not locked
  SetVariable(engine, "Y", "2", "Set Variable Action");
  EXPECT_EQ(GetVariable(engine, "Y"), "2");
}

// In silent mode a write that creates a name stores it upper-cased, including the high byte 0xE9,
// which becomes 0xC9. Outside silent mode the name is stored as written.
TEST_F(Variables, SilentWriteCreatesUpperCaseName) {
  engine.run.SilentMode = true;
  SetVariable(engine, "MixedCase\xE9", "v", "Set Variable Action");
  EXPECT_EQ(ExportVariables(engine), "MIXEDCASE\xC9,v");
  engine.run.SilentMode = false;
  SetVariable(engine, "Other", "w", "Set Variable Action");
  EXPECT_TRUE(ExportVariables(engine).find("Other,w") != std::string::npos);
}

// True only for "TRUE" in any case or exactly "-1", with no trimming, so "1", "yes" and padded
// forms are false.
TEST_F(Variables, TextBooleans) {
  for (const char* t : {"TRUE", "true", "True", "tRuE", "-1"}) EXPECT_TRUE(TextToBool(t)) << t;
  for (const char* t : {"1", "yes", " TRUE", "TRUE ", "", "FALSE", "-1 ", "ERROR"}) EXPECT_FALSE(TextToBool(t)) << t;
  EXPECT_EQ(BoolToText(true), "TRUE");
  EXPECT_EQ(BoolToText(false), "FALSE");
}

TEST_F(Variables, ExpandPath) {
  DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\", kContextInitialization);
  DefineVariable(engine, "SHARE", "\\\\server\\share\\", kContextInitialization);
  struct Case {
    const char* in;
    const char* out;
  };
  // $NAME$ references are replaced, and undefined ones stay as written. Backslash pairs after the
  // start then become single, taken left to right without overlap: two become one, three become
  // two, and four become two. The leading pair of a share survives, so "$SHARE$\x" gives
  // "\\server\share\x".
  for (Case c : {Case{"$TARGETDIR$\\bin", "C:\\Program Files\\bin"},
                 {"$SHARE$\\x", "\\\\server\\share\\x"},
                 {"\\\\host\\s\\\\d", "\\\\host\\s\\d"},
                 {"a\\\\\\b", "a\\\\b"},
                 {"a\\\\\\\\b", "a\\\\b"},
                 {"$TARGETDIR$", "C:\\Program Files\\"},
                 {"plain/$UNDEF$", "plain/$UNDEF$"},
                 {"", ""}}) {
    EXPECT_EQ(ExpandPath(engine, c.in), c.out) << c.in;
  }
}

TEST_F(Variables, NewlineMarkers) {
  // Markers match in any case, and an unclosed "$NEWLINE" stays.
  EXPECT_EQ(NewlineMarkersToCrLf("a$NEWLINE$b$newline$c$NewLine$"), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(NewlineMarkersToCrLf("$NEWLINE"), "$NEWLINE");
  // Only CR LF pairs become markers; a lone CR, a lone LF and LF CR stay as they are.
  EXPECT_EQ(CrLfToNewlineMarkers("a\r\nb\rc\nd\n\r"), "a$NEWLINE$b\rc\nd\n\r");
  EXPECT_EQ(NewlineMarkersToCrLf(CrLfToNewlineMarkers("x\r\n\r\ny")), "x\r\n\r\ny");
}

// A bare name or a $NAME$ reference in any case is accepted, and the stored value is expanded at
// lookup, so DIR resolves $BASE$ although BASE was defined after it. Where nothing is defined,
// including the malformed "$$" and "$DIR", the NX form returns "$QARNNX$" instead of "". A defined
// empty value gives "" from both.
TEST_F(Variables, GetVariableValueByNameOrReference) {
  DefineVariable(engine, "DIR", "$BASE$\\sub", kContextInitialization);
  DefineVariable(engine, "BASE", "C:", kContextInitialization);
  DefineVariable(engine, "EMPTY", "", kContextInitialization);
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
    EXPECT_EQ(GetVariableValue(engine, c.ref), c.value) << c.ref;
    EXPECT_EQ(GetVariableValueNX(engine, c.ref), c.valueNX) << c.ref;
  }
}

// Export walks the store's hash table bucket by bucket, not in definition or alphabetical order,
// so the expected string depends on the hash and the table size.
TEST_F(Variables, ExportOrderFollowsTheTable) {
  for (const char* name : {"TARGETDIR", "SILENT", "WINDIR", "SYSDIR", "REBOOT", "ALLUSERS"})
    DefineVariable(engine, name, "v", kContextInitialization);
  // Buckets 0, 6, 18 (SYSDIR after WINDIR, newest first), 20 (REBOOT after SILENT).
  EXPECT_EQ(ExportVariables(engine), "ALLUSERS,v,TARGETDIR,v,SYSDIR,v,WINDIR,v,REBOOT,v,SILENT,v");
}

TEST_F(Variables, ImportOfExportRestoresTheStore) {
  // The values cover quoting hazards: blanks, quotes, commas, empty text, CR LF, an embedded NUL,
  // a dollar reference and high bytes.
  const std::pair<std::string, std::string> vars[] = {
      {"PLAIN", "value"},   {"BLANK", "two words"},   {"QUOTE", "say \"hi\""},         {"COMMA", "a,b"},
      {"EMPTY", ""},        {"CRLF", "line\r\nnext"}, {"NUL", std::string("a\0b", 3)}, {"DOLLAR", "$TARGETDIR$"},
      {"HIGH", "\xE9t\xE9"}};
  for (const auto& [n, v] : vars) DefineVariable(engine, n, v, kContextInitialization);
  std::string text = ExportVariables(engine);
  engine.variables.Clear();
  // STALE, defined after the clear, shows that a successful import replaces the whole store rather
  // than merging.
  DefineVariable(engine, "STALE", "x", kContextInitialization);
  ASSERT_TRUE(ImportVariables(engine, text));
  EXPECT_FALSE(IsVariableDefined(engine, "STALE"));
  for (const auto& [n, v] : vars) EXPECT_EQ(GetVariable(engine, n), v) << n;
  // Re-exporting gives the same text, so names, values and bucket order all come back.
  EXPECT_EQ(ExportVariables(engine), text);
}

TEST_F(Variables, GarbledImportKeepsTheStore) {
  DefineVariable(engine, "KEEP", "me", kContextInitialization);
  // Import is all or nothing: empty or blank text, an unclosed quote, an odd item count, an empty
  // name, an empty item, or text glued to a quote each fail and leave KEEP as it was.
  for (const char* text : {"", "   ", "\"A,1", "A", "A,1,B", ",x", "A,1,,2", "\"A\"B,1", "A,\"1\"x"}) {
    EXPECT_FALSE(ImportVariables(engine, text)) << text;
    EXPECT_EQ(ExportVariables(engine), "KEEP,me") << text;
  }
  EXPECT_TRUE(ImportVariables(engine, "A, 1 B \"\""));  // blanks separate items too
  EXPECT_EQ(GetVariable(engine, "A"), "1");
  EXPECT_EQ(GetVariable(engine, "B"), "");
  // The successful import replaced the store, so KEEP is gone.
  EXPECT_FALSE(IsVariableDefined(engine, "KEEP"));
}

TEST_F(Variables, DialogFilePathAndVersionParts) {
  engine.paths.SupportDir = "C:\\Temp\\pkw\\";
  // The dialog path is the support folder, the name, then ".dfm".
  EXPECT_EQ(DialogFilePath(engine.paths, "Welcome"), "C:\\Temp\\pkw\\Welcome.dfm");

  std::string version = "6.1.7600.16385";
  std::vector<int32_t> parts;
  // Each call consumes text up to and including the next dot and returns that part's number. Once
  // the text is empty it returns 0, so the fifth call gives 0.
  for (int i = 0; i < 5; ++i) parts.push_back(NextVersionPart(version));
  EXPECT_EQ(parts, (std::vector<int32_t>{6, 1, 7600, 16385, 0}));
  EXPECT_EQ(version, "");

  version = "1.x.3";
  EXPECT_EQ(NextVersionPart(version), 1);
  // A non-numeric part before a dot throws and leaves the text unconsumed at "x.3". "beta", with
  // no dot, gives 0 and empties the text instead.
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
    threads.emplace_back([this, t, &failed] {
      try {
        for (int i = 0; i < 2000; ++i) {
          // Names V0..V299 come from (i*7+t)%300, and (i+t)%4 picks the operation, so each thread
          // mixes writes, reads, expansions and exports.
          std::string name = "V" + std::to_string((i * 7 + t) % 300);
          switch ((i + t) % 4) {
            case 0:
              SetVariable(engine, name, std::to_string(i), "Worker Action");
              break;
            case 1:
              GetVariable(engine, name);
              break;
            case 2:
              ExpandVariables(engine, "$" + name + "$/$V1$");
              break;
            case 3:
              if (i % 50 == 3) ExportVariables(engine);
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
  // ExportPairs returns how many strings it appends, two per variable, so the 300 possible names
  // cap it at 600.
  EXPECT_LE(engine.variables.ExportPairs(*std::make_unique<winlib::TStringList>()), 600);
}

// Every state carries its own store, and a write follows the switches of the state it is
// handed: two states side by side, one silent and one not, each with X given on the command
// line.
TEST(StateStore, WritesFollowTheSwitchesOfTheStateHandedIn) {
  EngineState silent;
  EngineState plain;
  for (EngineState* state : {&silent, &plain}) {
    state->run.CommandLineOverrides.Add("X");
    state->run.CommandLineOverrides.Add("5");
    SetVariable(*state, "X", "5", kContextInjectOverride);
  }
  // Silent mode is switched on after the injection, and only for one state.
  silent.run.SilentMode = true;
  for (EngineState* state : {&silent, &plain}) {
    SetVariable(*state, "x", "7", "Set Variable Action");
    SetVariable(*state, "Fresh", "1", "Set Variable Action");
  }
  struct Case {
    const char* what;
    const EngineState& state;
    const char* x;
    const char* exported;
  };
  for (const Case& c :
       {Case{"silent: the command line's value stays, new names upper case", silent, "5", "FRESH,1,X,5"},
        Case{"not silent: the write lands as written", plain, "7", "Fresh,1,X,7"}}) {
    EXPECT_EQ(GetVariable(c.state, "X"), c.x) << c.what;
    EXPECT_EQ(ExportVariables(c.state), c.exported) << c.what;
  }
}

// A reset is one assignment: the store empties with the rest of the state, and the switches
// that guarded it are gone too.
TEST(StateStore, AResetEmptiesTheStore) {
  EngineState state;
  state.run.SilentMode = true;
  state.run.CommandLineOverrides.Add("X");
  state.run.CommandLineOverrides.Add("5");
  SetVariable(state, "X", "5", kContextInjectOverride);
  DefineVariable(state, "TITLE", "Demo", kContextInitialization);
  // After the reset the lower-case write lands as "x,7". Under the old switches it would have been
  // locked by the override, and a new name would have been stored upper-cased.
  ResetEngineState(state);
  EXPECT_FALSE(IsVariableDefined(state, "TITLE"));
  EXPECT_EQ(ExportVariables(state), "");
  SetVariable(state, "x", "7", "Set Variable Action");
  EXPECT_EQ(ExportVariables(state), "x,7");
}

// Copies of a state taken while worker threads write its store: each copy holds whole pairs
// only, its store is its own, and a copy taken once the writers stop equals the source.
TEST(StateStore, CopiesTakenWhileWorkersWrite) {
  EngineState source;
  std::atomic<bool> stop{false};
  std::list<winlib::WorkerThread> writers;  // a list: a thread never moves
  for (int t = 0; t < 3; ++t) {
    writers.emplace_back([t, &source, &stop] {
      // Every writer fills the store before it looks at the stop flag.
      for (int i = 0; i < 500 || !stop; ++i)
        SetVariable(source, "V" + std::to_string((i * 7 + t) % 100), "value " + std::to_string(i), "Worker Action");
    });
  }
  // Even entries must start with 'V' and the following ones with "value ". A count that is odd, or
  // an entry out of step, means a copy caught half a pair.
  auto wholePairs = [](const EngineState& state) {
    winlib::TStringList pairs;
    state.variables.ExportPairs(pairs);
    for (int k = 0; k + 1 < pairs.Count(); k += 2)
      if (pairs[k].rfind('V', 0) != 0 || pairs[k + 1].rfind("value ", 0) != 0) return false;
    return pairs.Count() % 2 == 0;
  };
  for (int k = 0; k < 200; ++k) {
    EngineState assigned;
    // Copy assignment and copy construction are both checked under the same writes.
    assigned = source;
    const EngineState constructed(source);
    EXPECT_TRUE(wholePairs(assigned)) << "assigned copy " << k;
    EXPECT_TRUE(wholePairs(constructed)) << "constructed copy " << k;
    // This write into the copy must not reach the source, which is checked after the writers stop.
    DefineVariable(assigned, "ONLY_IN_COPY", "1", kContextInitialization);
  }
  stop = true;
  for (auto& writer : writers) writer.Join();
  EXPECT_FALSE(IsVariableDefined(source, "ONLY_IN_COPY"));
  EngineState last;
  last = source;
  winlib::TStringList pairs;
  // 100 names times two strings per pair gives 200, in the source and in the copy taken after the
  // writers joined.
  EXPECT_EQ(source.variables.ExportPairs(pairs), 200);
  EXPECT_EQ(last.variables.ExportPairs(*std::make_unique<winlib::TStringList>()), 200);
  for (int k = 0; k + 1 < pairs.Count(); k += 2) EXPECT_EQ(GetVariable(last, pairs[k]), pairs[k + 1]) << pairs[k];
}

}  // namespace
