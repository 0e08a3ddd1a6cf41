// The statement catalogue against dispatch: every catalogued statement has its handler, no
// handler exists outside the catalogue, and layouts are looked up by the exact command name.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/errors.h"
#include "script/statement_catalogue.h"
#include "script/statements_registry.h"

namespace pkw::test {
namespace {

TEST(StatementCatalogue, EveryCataloguedStatementHasItsHandler) {
  for (const StatementLayout& s : kStatementCatalogue) EXPECT_NE(FindStatement(s.command), nullptr) << s.command;
}

TEST(StatementCatalogue, NamesOutsideTheCatalogueHaveNoHandlerAndCannotGetOne) {
  const char* const names[] = {"Frobnicate Widget", "set variable", "Code Folding Region", "Set Variable "};
  for (const char* name : names) {
    EXPECT_EQ(FindStatement(name), nullptr) << name;
    EXPECT_THROW(RegisterStatement(name, [](TScriptRun&) {}), Exception) << name;
    EXPECT_EQ(FindStatement(name), nullptr) << name;
  }
}

TEST(StatementCatalogue, LayoutsAreFoundByTheExactNameAndNameEachParameter) {
  struct Case {
    const char* what;
    std::string_view command;
    bool found;
    int paramCount;
    bool anyParams;
    int n;
    std::string_view meaning;
  };
  const Case cases[] = {
      {"result variable of a message box", "MessageBox", true, 5, false, 5, "result variable"},
      {"past the last parameter", "Set Variable", true, 2, false, 3, ""},
      {"parameter 0 is the id, not a parameter", "Set Variable", true, 2, false, 0, ""},
      {"no parameters", "Hide Dialog", true, 0, false, 1, ""},
      {"any lines, none read", "Comment", true, 0, true, 1, ""},
      {"the longest layout", "Create Virtual Folder", true, kMaxStatementParams, false, 6, "directory browsing"},
      {"letter case matters", "messagebox", false, 0, false, 0, ""},
  };
  for (const Case& c : cases) {
    const StatementLayout* s = FindStatementLayout(c.command);
    ASSERT_EQ(s != nullptr, c.found) << c.what;
    if (!s) continue;
    EXPECT_EQ(s->command, c.command) << c.what;
    EXPECT_EQ(s->paramCount, c.paramCount) << c.what;
    EXPECT_EQ(s->anyParams, c.anyParams) << c.what;
    EXPECT_EQ(s->Param(c.n), c.meaning) << c.what;
  }
}

// A parameter's text in the .def file is its meaning, then maybe ": " and the marks of the values
// it takes: Param gives the meaning alone, Marks the marks.
TEST(StatementCatalogue, MarksFollowTheMeaning) {
  struct Case {
    const char* what;
    std::string_view command;
    int n;
    std::string_view meaning;
    std::string_view marks;
  };
  const Case cases[] = {
      {"a required number", "Get System Settings", 2, "kind", "required number"},
      {"a fixed set of texts", "If", 2, "form", "required 0/1/2/3/4/5"},
      {"a range", "Read Registry", 2, "root", "required 0..4"},
      {"a flag", "Create Virtual Folder", 6, "directory browsing", "flag"},
      {"no marks", "Set Variable", 2, "value", ""},
      {"past the last parameter", "Set Variable", 3, "", ""},
  };
  for (const Case& c : cases) {
    const StatementLayout* s = FindStatementLayout(c.command);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->Param(c.n), c.meaning) << c.what;
    EXPECT_EQ(s->Marks(c.n), c.marks) << c.what;
  }
}

}  // namespace
}  // namespace pkw::test
