// The state file: its exact lines, reading it back in full and as selections, the save of
// its variable part, and entries one line cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_fixture.h"
#include "state_fixture.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;

const std::string kFile = "C:\\cache\\pkwstub.dat";

// Replaces the list's contents with the given lines, in order.
void Fill(winlib::TStringList& list, const Lines& lines) {
  list.Clear();
  for (const std::string& line : lines) list.Add(line);
}

class StateFile : public StateTest {
 protected:
  // Components as the installed state leaves them: names with their choices.
  void FillComponents(const Lines& names, const std::vector<Choice>& choices) {
    // choices is read in step with names, so it must hold at least as many entries; each name gets
    // the choice at its own position.
    engine.components.Entries.clear();
    for (size_t k = 0; k < names.size(); ++k) AddLoadedComponent(engine.components, names[k], choices[k]);
  }
  void FillSizes(std::initializer_list<std::string_view> lines) {
    engine.components.Sizes.clear();
    // Size lines alternate a component name and its size, as the file holds them.
    AddSizeLines(engine.components, lines);
  }
  void Persist(const std::string& name, const std::string& value) {
    // The order of the names in PersistentVariables is the order in which their pairs are written
    // among the saved variables.
    engine.run.PersistentVariables.Add(name);
    DefineVariable(engine, name, value, "Test");
  }
  // Everything a state file holds, emptied as at the start of a run.
  void Forget() {
    ClearComponents(engine.components);
    engine.components.Sizes.clear();
    engine.run.PersistentVariables.Clear();
    ClearVariables(engine);
    // The platform mode goes back to Win32, so any other mode seen after a load must have come
    // from the file.
    engine.recorded.PackagePlatformMode = "Win32";
  }
};

TEST_F(StateFile, FullSaveWritesTheFixedLayoutAndReadsBackTheSame) {
  FillComponents({"QARN-PREDEF-COMPONENT", "Program", "Program\\Help", "Docs"}, {true, true, false, true});
  Fill(engine.components.DeletedComponents, {"Docs"});
  Fill(engine.components.HiddenComponents, {"Program\\Help"});
  Fill(engine.components.LockedComponents, {"Program"});
  FillSizes({"QARN-PREDEF-COMPONENT", "100", "Program", "2000", "PROGRAM\\HELP", "30", "Unused", "5"});
  DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\TvDraft\\", "Test");
  DefineVariable(engine, "ALLUSERS", "TRUE", "Test");
  DefineVariable(engine, "STARTMENU", "TvDraft", "Test");
  Persist("PORT", "COM1");
  Persist("NOTE", "line 1\r\nline 2");
  Persist("DOLLAR", "$");
  Persist("EMPTY", "");
  engine.recorded.PackagePlatformMode = "x64";
  host.fileSystem.ForceFolders("C:\\cache");

  // The file holds the component names, "$", one choice per name, "$", then the deleted, hidden
  // and locked lists and the size lines, each closed by "$", then four fixed lines, the persisted
  // name and value pairs, and last the platform pair.
  SaveStateFile(host, engine, kFile, false, true);

  // The fourth fixed line, C:\setup\data\, is not set by this test; NOTE is written with $NEWLINE$
  // in place of its line break, and the "$" and empty values keep their own lines among the pairs.
  const Lines expected = {"QARN-PREDEF-COMPONENT",
                          "Program",
                          "Program\\Help",
                          "Docs",
                          "$",
                          "TRUE",
                          "TRUE",
                          "FALSE",
                          "TRUE",
                          "$",
                          "Docs",
                          "$",
                          "Program\\Help",
                          "$",
                          "Program",
                          "$",
                          "QARN-PREDEF-COMPONENT",
                          "100",
                          "Program",
                          "2000",
                          "PROGRAM\\HELP",
                          "30",
                          "Unused",
                          "5",
                          "$",
                          "C:\\Program Files\\TvDraft\\",
                          "TRUE",
                          "TvDraft",
                          "C:\\setup\\data\\",
                          "PORT",
                          "COM1",
                          "NOTE",
                          "line 1$NEWLINE$line 2",
                          "DOLLAR",
                          "$",
                          "EMPTY",
                          "",
                          "QARN64WOW",
                          "x64"};
  ASSERT_EQ(FileLines(kFile), expected);

  // Names, choices and size lines are copied before Forget empties them, so they can be compared
  // with what the load brings back.
  const std::vector<Choice> choices = ChoicesOf(engine.components);
  const Lines names = ComponentNamesOf(engine.components), sizes = ComponentSizeLines(engine.components);
  Forget();
  LoadStateFile(host, engine, kFile, false, false);

  EXPECT_EQ(ComponentNamesOf(engine.components), names);
  EXPECT_EQ(ChoicesOf(engine.components), choices);
  EXPECT_EQ(LinesOf(engine.components.DeletedComponents), Lines{"Docs"});
  EXPECT_EQ(LinesOf(engine.components.HiddenComponents), Lines{"Program\\Help"});
  EXPECT_EQ(LinesOf(engine.components.LockedComponents), Lines{"Program"});
  EXPECT_EQ(ComponentSizeLines(engine.components), sizes);
  EXPECT_EQ(GetVariable(engine, "TARGETDIR"), "C:\\Program Files\\TvDraft\\");
  EXPECT_EQ(GetVariable(engine, "ALLUSERS"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "STARTMENU"), "TvDraft");
  EXPECT_EQ(LinesOf(engine.run.PersistentVariables), (Lines{"PORT", "NOTE", "DOLLAR", "EMPTY"}));
  EXPECT_EQ(GetVariable(engine, "PORT"), "COM1");
  EXPECT_EQ(GetVariable(engine, "NOTE"), "line 1$NEWLINE$line 2");  // defined back as stored
  EXPECT_EQ(GetVariable(engine, "DOLLAR"), "$");
  EXPECT_TRUE(IsVariableDefined(engine, "EMPTY"));
  // The QARN64WOW pair restores the platform mode instead of defining a variable of that name.
  EXPECT_EQ(engine.recorded.PackagePlatformMode, "x64");
  EXPECT_FALSE(IsVariableDefined(engine, "QARN64WOW"));
}

// What the run holds as components, choices and sizes must write back exactly the lines it
// read: marks in their own order and letter case, a name listed twice, a component without a
// recorded choice, and a size entry that is no integer.
TEST_F(StateFile, ALoadedFileSavesBackLineForLine) {
  const Lines saved = {"QARN-PREDEF-COMPONENT",
                       "Program",
                       "Program\\Help",
                       "Docs",
                       "QARN-PREDEF-COMPONENT",
                       "$",
                       "TRUE",
                       "FALSE",
                       "",
                       "TRUE",
                       "TRUE",
                       "$",
                       "docs",
                       "Program\\Help",
                       "$",
                       "program",
                       "$",
                       "Program\\Help",
                       "$",
                       "QARN-PREDEF-COMPONENT",
                       "1112906",
                       "Program",
                       "-2048",
                       "PROGRAM\\HELP",
                       "lots",
                       "Unused",
                       "0",
                       "$",
                       "C:\\Apps\\TvDraft\\",
                       "TRUE",
                       "TvDraft Menu",
                       "C:\\setup\\data\\",
                       "PORT",
                       "COM3",
                       "NOTE",
                       "a$NEWLINE$b",
                       "QARN64WOW",
                       "x64"};
  AddFile(kFile, saved);
  LoadStateFile(host, engine, kFile, false, false);
  // The empty choice line reads as kNoChoice, the repeated predefined name keeps both of its
  // entries, and lower-case list names, a negative size and the size "lots" are all held as read.
  EXPECT_EQ(ChoicesOf(engine.components), (std::vector<Choice>{true, false, kNoChoice, true, true}));

  const std::string copy = "C:\\cache\\copy.dat";
  // Saving the loaded state to a second file must write back every line of the first.
  SaveStateFile(host, engine, copy, false, true);
  EXPECT_EQ(FileLines(copy), saved);
}

TEST_F(StateFile, PlatformPairIsTakenAnywhereAmongThePairs) {
  // Six "$" lines close the names, the choices and the empty deleted, hidden, locked and size
  // sections, and four fixed lines come before the pairs.
  const Lines head = {"A", "$", "TRUE", "$", "$", "$", "$", "$", "C:\\T\\", "TRUE", "Menu", ""};
  const std::vector<Lines> pairParts = {
      {"QARN64WOW", "ia64", "X", "1", "Y", "2"},
      {"X", "1", "QARN64WOW", "ia64", "Y", "2"},
      {"X", "1", "Y", "2", "QARN64WOW", "ia64"},
  };
  for (const Lines& pairs : pairParts) {
    Forget();
    Lines file = head;
    file.insert(file.end(), pairs.begin(), pairs.end());
    AddFile(kFile, file);
    LoadStateFile(host, engine, kFile, false, false);
    // Wherever the platform pair sits, it sets the mode and stays out of PersistentVariables,
    // while X and Y keep their order.
    EXPECT_EQ(engine.recorded.PackagePlatformMode, "ia64") << pairs[0];
    EXPECT_EQ(GetVariable(engine, "X"), "1");
    EXPECT_EQ(GetVariable(engine, "Y"), "2");
    EXPECT_EQ(LinesOf(engine.run.PersistentVariables), (Lines{"X", "Y"}));
  }
}

// A "$" entry would end its section early and a line break would split a line: either shifts
// everything after it. Such entries stay out of the file, and the rest reads back in step.
TEST_F(StateFile, EntriesOneLineCannotHoldKeepTheFileInStep) {
  FillComponents({"A", "$", "B\r\nC", "D"}, {true, true, true, false});
  Fill(engine.components.DeletedComponents, {"$", "D"});
  FillSizes({"$", "1", "A", "7", "D\nE", "9"});
  DefineVariable(engine, "TARGETDIR", "C:\\T\\", "Test");
  Persist("LONE", "a\nb\rc");
  Persist("BAD\nNAME", "x");
  Persist("LAST", "z");
  engine.recorded.PackagePlatformMode = "x64";
  host.fileSystem.ForceFolders("C:\\cache");

  SaveStateFile(host, engine, kFile, false, true);
  Forget();
  LoadStateFile(host, engine, kFile, false, false);

  // "$" and B\r\nC are dropped together with their choices, so A and D keep true and false in
  // step; the "$" deleted entry and the size pairs for "$" and D\nE are dropped whole.
  EXPECT_EQ(ComponentNamesOf(engine.components), (Lines{"A", "D"}));
  EXPECT_EQ(ChoicesOf(engine.components), (std::vector<Choice>{true, false}));
  EXPECT_EQ(LinesOf(engine.components.DeletedComponents), Lines{"D"});
  EXPECT_EQ(ComponentSizeLines(engine.components), (Lines{"A", "7"}));
  EXPECT_EQ(GetVariable(engine, "TARGETDIR"), "C:\\T\\");
  // Line breaks in a value, \n and \r alike, become $NEWLINE$, but a name holding one is left out
  // together with its value, as BAD\nNAME shows.
  EXPECT_EQ(GetVariable(engine, "LONE"), "a$NEWLINE$b$NEWLINE$c");
  EXPECT_EQ(GetVariable(engine, "LAST"), "z");
  EXPECT_EQ(LinesOf(engine.run.PersistentVariables), (Lines{"LONE", "LAST"}));
  EXPECT_EQ(engine.recorded.PackagePlatformMode, "x64");
}

TEST_F(StateFile, IncompleteFilesLoadWhatTheyHoldAndDefineNoVariable) {
  AddFile(kFile, {"A", "B", "$", "TRUE", "$", "A"});
  LoadStateFile(host, engine, kFile, false, false);
  // The file ends inside the deleted list without its closing "$": A is taken as deleted and no
  // fixed line is reached, so TARGETDIR stays undefined.
  EXPECT_EQ(ComponentNamesOf(engine.components), (Lines{"A", "B"}));
  EXPECT_EQ(ChoicesOf(engine.components), (std::vector<Choice>{true, kNoChoice}));  // kept parallel to the names
  EXPECT_EQ(LinesOf(engine.components.DeletedComponents), Lines{"A"});
  EXPECT_FALSE(IsVariableDefined(engine, "TARGETDIR"));

  // Six separators but the file ends inside the fixed lines: what is there is taken.
  Forget();
  DefineVariable(engine, "STARTMENU", "Kept", "Test");
  AddFile(kFile, {"$", "$", "$", "$", "$", "$", "C:\\T\\"});
  LoadStateFile(host, engine, kFile, false, false);
  EXPECT_EQ(GetVariable(engine, "TARGETDIR"), "C:\\T\\");
  // Only the first fixed line is present, so STARTMENU, the third, keeps the value defined before
  // the load.
  EXPECT_EQ(GetVariable(engine, "STARTMENU"), "Kept");
}

TEST_F(StateFile, MissingOrUnwritableFilesAreSkipped) {
  FillComponents({"A"}, {true});
  // A missing file leaves the components untouched.
  LoadStateFile(host, engine, "C:\\none\\x.dat", false, false);
  EXPECT_EQ(ComponentNamesOf(engine.components), Lines{"A"});
  SaveStateFile(host, engine, "C:\\none\\x.dat", false, true);
  SaveStateFile(host, engine, "C:\\none\\x.dat", false, false);
  // Neither kind of save writes into a missing folder, and neither creates the folder.
  EXPECT_FALSE(host.fileSystem.files.count("C:\\none\\x.dat"));
  EXPECT_FALSE(host.fileSystem.FolderExists("C:\\none"));
}

TEST_F(StateFile, SelectionsOnlyChangeEquallyNamedComponentsAndReplaceTheLists) {
  FillComponents({"Program", "Help", "Extra"}, {false, true, true});
  Fill(engine.components.DeletedComponents, {"Extra"});
  Fill(engine.components.HiddenComponents, {"Help"});
  FillSizes({"Program", "10"});
  AddFile(kFile, {"PROGRAM",   "Gone",    "Help", "$",    "TRUE", "TRUE",    "FALSE",     "$",
                  "$",         "Program", "$",    "Gone", "$",    "PROGRAM", "999",       "$",
                  "C:\\Sel\\", "TRUE",    "Menu", "",     "PORT", "COM4",    "QARN64WOW", "Win32"});

  // Read as selections, the file changes only components whose names match without case: PROGRAM
  // sets Program true and Help gets false, Gone adds nothing, and Extra, absent from the file,
  // keeps its choice.
  LoadStateFile(host, engine, kFile, true, false);

  EXPECT_EQ(ComponentNamesOf(engine.components), (Lines{"Program", "Help", "Extra"}));
  EXPECT_EQ(ChoicesOf(engine.components), (std::vector<Choice>{true, false, true}));
  // The deleted, hidden and locked lists are replaced by the file's, even when a list is empty or
  // names Gone, which has no component, while the sizes keep their own values.
  EXPECT_EQ(LinesOf(engine.components.DeletedComponents), Lines{});
  EXPECT_EQ(LinesOf(engine.components.HiddenComponents), Lines{"Program"});
  EXPECT_EQ(LinesOf(engine.components.LockedComponents), Lines{"Gone"});
  EXPECT_EQ(ComponentSizeLines(engine.components), (Lines{"Program", "10"}));
  EXPECT_EQ(GetVariable(engine, "TARGETDIR"), "C:\\Sel\\");
  EXPECT_EQ(GetVariable(engine, "PORT"), "COM4");
}

TEST_F(StateFile, SelectionsFromAnIncompleteFileLeaveTheUnreadListsAlone) {
  FillComponents({"A"}, {false});
  Fill(engine.components.HiddenComponents, {"A"});
  Fill(engine.components.LockedComponents, {"A"});
  AddFile(kFile, {"A", "$", "TRUE", "$", "$"});
  // The file stops after an empty deleted list, so the hidden and locked sections are never
  // reached and keep their current lines, while A's choice is still taken.
  LoadStateFile(host, engine, kFile, true, false);
  EXPECT_EQ(ChoicesOf(engine.components), (std::vector<Choice>{true}));
  EXPECT_EQ(LinesOf(engine.components.HiddenComponents), Lines{"A"});
  EXPECT_EQ(LinesOf(engine.components.LockedComponents), Lines{"A"});
}

TEST_F(StateFile, VariablesOnlySaveRewritesThePairsAndKeepsTheRest) {
  const Lines firstPart = {"Program", "$",    "TRUE", "$",          "$",     "$",    "$",
                           "Program", "2048", "$",    "C:\\Apps\\", "FALSE", "Menu", "C:\\DATA~1\\"};
  // Each case's file is firstPart, which has six separators and four fixed lines, followed by that
  // case's own pairs.
  struct Case {
    const char* what;
    Lines oldPairs;
    Lines platformTail;
  };
  // In the out-of-step case the trailing B has no value, yet the platform pair before it is still
  // found and carried over.
  const Case cases[] = {
      {"platform last", {"OLD", "o", "PORT", "COM1", "QARN64WOW", "ia64"}, {"QARN64WOW", "ia64"}},
      {"pairs out of step", {"A", "1", "QARN64WOW", "ia64", "B"}, {"QARN64WOW", "ia64"}},
      {"no platform pair", {"OLD", "o"}, {}},
  };
  for (const Case& c : cases) {
    Forget();
    Persist("PORT", "COM2");
    Persist("NEW", "n\r\nx");
    engine.recorded.PackagePlatformMode = "x64";                // only a full save writes the current one
    DefineVariable(engine, "TARGETDIR", "D:\\Else\\", "Test");  // and the current folders
    Lines old = firstPart;
    old.insert(old.end(), c.oldPairs.begin(), c.oldPairs.end());
    AddFile(kFile, old);

    // A variables-only save keeps firstPart as it is, replaces the old pairs with the persisted
    // ones, NEW with $NEWLINE$ for its line break, and ends with the file's own platform pair,
    // ia64 here, or with none if the file had none.
    SaveStateFile(host, engine, kFile, false, false);

    Lines expected = firstPart;
    for (const char* line : {"PORT", "COM2", "NEW", "n$NEWLINE$x"}) expected.push_back(line);
    expected.insert(expected.end(), c.platformTail.begin(), c.platformTail.end());
    EXPECT_EQ(FileLines(kFile), expected) << c.what;
  }
}

TEST_F(StateFile, VariablesOnlySaveLeavesIncompleteFilesAsTheyAre) {
  const std::vector<Lines> files = {
      {"A", "$", "TRUE", "$", "$", "$", "PORT", "COM1"},                    // five separators
      {"A", "$", "TRUE", "$", "$", "$", "$", "$", "C:\\T\\", "TRUE", "M"},  // three fixed lines
  };
  Persist("PORT", "COM2");
  for (const Lines& old : files) {
    AddFile(kFile, old);
    // A file with fewer than six separators or fewer than four fixed lines is left as it was,
    // without the new PORT value.
    SaveStateFile(host, engine, kFile, false, false);
    EXPECT_EQ(FileLines(kFile), old);
  }
  host.fileSystem.files.clear();
  // With no file at all, a variables-only save creates none.
  SaveStateFile(host, engine, kFile, false, false);
  EXPECT_TRUE(host.fileSystem.files.empty());
}

}  // namespace
}  // namespace pkw::test
