#include "core/variable_manager.h"

#include <gtest/gtest.h>

#include "portable/threads.h"

using namespace pkw;

namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

struct Case {
  Vars vars;
  std::string text;
  std::string expanded;
  std::string quoted;
};

std::unique_ptr<TVariableManager> Store(const Vars& vars) {
  auto s = std::make_unique<TVariableManager>(false, true);
  for (const auto& [n, v] : vars) s->Define(n, v);
  return s;
}

TEST(Expansion, ReplacesReferencesAndScansInsertedText) {
  const Case cases[] = {
      {{{"X", "$Y$"}, {"Y", "b"}}, "DIR=$X$", "DIR=b", "DIR=\"\"b\"\""},
      {{}, "DIR=$X$", "DIR=$X$", "DIR=$X$"},
      {{{"A", "1"}, {"B", "2"}}, "$A$ = $B$", "1 = 2", "\"1\" = \"2\""},
      {{{"A", "1"}}, "$A$ = $B$", "1 = $B$", "\"1\" = $B$"},
      {{{"TARGETDIR", "C:\\"}}, "$UNDEFINED$TARGETDIR$", "$UNDEFINEDC:\\", "$UNDEFINED\"C:\\\""},
      {{{"targetdir", "C:\\"}}, "$TargetDir$x", "C:\\x", "\"C:\\\"x"},
      {{{"A", "1"}}, "$$A$$", "$1$", "$\"1\"$"},
      {{{"A", "1"}}, "cost: 5$", "cost: 5$", "cost: 5$"},
      {{{"A", "1"}}, "$", "$", "$"},
      {{{"A", "1"}}, "no references", "no references", "no references"},
      {{{"E", ""}}, "[$E$]", "[]", "[\"\"]"},
      // A value ending in "$" joins the text after it into a new reference.
      {{{"X", "a$"}, {"Y", "b"}}, "$X$Y$", "ab", "\"a$\"Y$"},
      // A value that opens a reference which the rest of the text closes.
      {{{"OPEN", "$T"}, {"TAIL", "ok"}}, "$OPEN$AIL$", "ok", "\"$T\"AIL$"},
      {{{"NUL", std::string("a\0b", 3)}}, "<$NUL$>", std::string("<a\0b>", 5), std::string("<\"a\0b\">", 7)},
  };
  for (const auto& c : cases) {
    auto s = Store(c.vars);
    EXPECT_EQ(s->Expand(c.text), c.expanded) << c.text;
    EXPECT_EQ(s->ExpandQuoted(c.text), c.quoted) << c.text;
  }
}

// A reference that would expand a variable inside its own value is left as written.
TEST(Expansion, SelfReferencesEnd) {
  const Case cases[] = {
      {{{"A", "$A$"}}, "$A$", "$A$", "\"$A$\""},
      {{{"A", "x$A$"}}, "<$A$>", "<x$A$>", "<\"x$A$\">"},
      {{{"A", "$A$$A$"}}, "$A$", "$A$$A$", "\"$A$$A$\""},
      {{{"A", "$B$"}, {"B", "$A$"}}, "$A$|$B$", "$A$|$B$", "\"\"$A$\"\"|\"\"$B$\"\""},
      {{{"A", "[$B$]"}, {"B", "($A$)"}}, "$A$", "[($A$)]", "\"[\"($A$)\"]\""},
      {{{"A", "$b$"}, {"B", "$C$"}, {"C", "end $a$"}}, "$A$", "end $a$", "\"\"\"end $a$\"\"\""},
      // Siblings are not a cycle: the same variable twice side by side expands both times.
      {{{"A", "$B$$B$"}, {"B", "y"}}, "$A$", "yy", "\"\"y\"\"y\"\""},
  };
  for (const auto& c : cases) {
    auto s = Store(c.vars);
    EXPECT_EQ(s->Expand(c.text), c.expanded) << c.text << " with " << c.vars[0].second;
    EXPECT_EQ(s->ExpandQuoted(c.text), c.quoted) << c.text << " with " << c.vars[0].second;
  }
}

// A reference that a value opens and the text after the value closes does not lie inside
// that value: it is replaced like any other, even when it names the same variable.
TEST(Expansion, AReferenceClosedAfterTheValueIsNoCycle) {
  const Case cases[] = {
      {{{"X", "a$"}}, "$X$X$", "aa$", "\"a$\"X$"},
      {{{"A", "$"}}, "$A$A$", "$", "\"$\"A$"},
      {{{"A", "x$A"}}, "$A$$", "xx$A", "\"x$A\"$"},
      // Each round uses up one dollar sign of the text after the value.
      {{{"A", "$A"}}, "$A$$$$$", "$A", "\"$A\"$$$$"},
      // Inside an outer value the same holds: B's value opens, A's value closes.
      {{{"A", "$B$B$"}, {"B", "b$"}}, "[$A$]", "[bb$]", "[\"\"b$\"B$\"]"},
  };
  for (const auto& c : cases) {
    auto s = Store(c.vars);
    EXPECT_EQ(s->Expand(c.text), c.expanded) << c.text << " with " << c.vars[0].second;
    EXPECT_EQ(s->ExpandQuoted(c.text), c.quoted) << c.text << " with " << c.vars[0].second;
  }
}

// Doubling without a cycle: V30 would be 2^30 copies. The replacement budget ends it and the
// rest stays as written.
TEST(Expansion, ReplacementBudgetEndsExponentialGrowth) {
  auto s = Store({{"V0", "x"}});
  for (int i = 1; i <= 30; ++i) {
    std::string prev = "$V" + std::to_string(i - 1) + "$";
    s->Define("V" + std::to_string(i), prev + prev);
  }
  ExpansionLimits limits;
  limits.maxReplacements = 10;
  s->SetLimits(limits);
  // Replacements: V3, V2, V1, V0 (x), V0 (x), V1, V0, V0, V2, V1 = 10; then the budget is spent.
  EXPECT_EQ(s->Expand("$V3$"), "xxxx$V0$$V0$$V1$");

  s->SetLimits(ExpansionLimits{});
  std::string big = s->Expand("$V30$");
  size_t xs = big.find('$');
  ASSERT_NE(xs, std::string::npos);
  EXPECT_GT(xs, 0u);
  EXPECT_LT(xs, 100000u);
  EXPECT_LT(big.size(), xs + 30 * 6);  // at most one unfinished reference per level
}

TEST(Expansion, DepthLimitLeavesTheDeepestReference) {
  auto s = Store({});
  for (int i = 1; i < 300; ++i) s->Define("V" + std::to_string(i), "$V" + std::to_string(i + 1) + "$");
  s->Define("V300", "end");
  EXPECT_EQ(s->Expand("$V1$"), "$V257$");
  ExpansionLimits deep;
  deep.maxDepth = 1000;
  s->SetLimits(deep);
  EXPECT_EQ(s->Expand("$V1$"), "end");
}

TEST(Expansion, InsertedBytesLimit) {
  auto s = Store({{"BIG", std::string(1000, 'b')}});
  ExpansionLimits limits;
  limits.maxInsertedBytes = 2500;
  s->SetLimits(limits);
  EXPECT_EQ(s->Expand("$BIG$$BIG$$BIG$!"), std::string(2000, 'b') + "$BIG$!");
}

TEST(Expansion, LongTextOfManyReferences) {
  auto s = Store({});
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    s->Define("N" + std::to_string(i), std::to_string(i % 10));
    text += "$N" + std::to_string(i) + "$";
  }
  std::string out = s->Expand(text);
  ASSERT_EQ(out.size(), 10000u);
  EXPECT_EQ(out.substr(0, 12), "012345678901");
}

// Expansion takes the lock per lookup; a writer on another thread may land between two
// replacements but never corrupts the result.
TEST(Expansion, ConcurrentWriterDuringExpansion) {
  auto s = Store({{"A", "a"}, {"B", "$A$$A$"}});
  winlib::WorkerThread writer([&] {
    for (int i = 0; i < 5000; ++i) s->SetValue("A", i % 2 ? "a" : "z");
  });
  for (int i = 0; i < 2000; ++i) {
    std::string out = s->Expand("$B$$B$");
    ASSERT_EQ(out.size(), 4u);
    ASSERT_EQ(out.find_first_not_of("az"), std::string::npos);
  }
  writer.Join();
}

}  // namespace
