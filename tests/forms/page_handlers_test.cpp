// Every handler name a page can hook is one the page publishes: the names the stock pages and
// the delivered script's pages hook (from their designer files, their fill and the progress
// refresh), and the names each control class hooks in any of its roles. A misspelt name in a
// fill function would otherwise leave a control dead without a word.
#include "forms/exchange/page_handlers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "fake_form_system.h"

namespace pkw::forms {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The page names of the script's "Display Dialog" lines ("Display Dialog | Welcome | ...").
std::set<std::string> DisplayedPages(const std::string& script) {
  std::set<std::string> pages;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("Display Dialog |");
    if (at == std::string::npos) continue;
    const size_t from = line.find_first_not_of(' ', at + 16);
    const size_t to = line.find('|', from);
    pages.insert(line.substr(from, line.find_last_not_of(' ', to - 1) - from + 1));
  }
  return pages;
}

class HandlerNames : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    ClearVariables(engine);
    shared.supportDir = "C:\\support\\";
    files.folders = {"C:\\", "C:\\Program Files"};
    DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\TvDraft\\", "test");
    DefineVariable(engine, "PROGRESS", "50", "test");
  }

  // The page filled, refreshed and detached as a setup does; each handler name it met that is
  // not published, with where it came from.
  std::vector<std::string> UnlistedHandlers(std::string_view text, std::string_view file) {
    Page page;
    page.model = LoadFormModel(text, file);
    std::vector<std::string> unlisted;
    const auto check = [&](const char* when) {
      std::vector<const FormComponent*> all{&page.model.form};
      for (const FormComponent& c : page.model.components) all.push_back(&c);
      for (const FormComponent* c : all)
        for (const auto* events : {&c->events, &c->hooked})
          for (const auto& [event, handler] : *events)
            if (!FindHandler(handler)) unlisted.push_back(c->name + "." + event + " = " + handler + " " + when);
    };
    check("as designed");
    exchange.Fill(page);
    check("after the fill");
    exchange.RefreshProgress(&page, "Copying", false, 1, 2, 0);
    check("after the progress refresh");
    exchange.Detach(page);
    check("after the detach");
    return unlisted;
  }

  FakeSystem system;
  pkw::test::FakeFiles files;
  DialogShared shared;
  PageExchange exchange{shared, system, files, engine};
};

TEST_F(HandlerNames, EveryHandlerTheShippedPagesHookIsPublished) {
  const std::filesystem::path pages = PKW_STOCK_PAGES;
  const std::set<std::string> delivered = DisplayedPages(ReadText(PKW_DELIVERED_SCRIPT));
  ASSERT_FALSE(delivered.empty()) << "no Display Dialog in " << PKW_DELIVERED_SCRIPT;
  std::set<std::string> files;
  for (const std::string& name : delivered) files.insert(name + ".dfm");
  for (const auto& entry : std::filesystem::directory_iterator(pages))
    if (entry.path().extension() == ".dfm" || entry.path().extension() == ".pfm")
      files.insert(entry.path().filename().string());
  for (const std::string& file : files) {
    const std::string what = file + (delivered.count(file.substr(0, file.rfind('.'))) ? " (delivered script)" : "");
    ASSERT_TRUE(std::filesystem::exists(pages / file)) << what;
    for (const std::string& u : UnlistedHandlers(ReadText(pages / file), file)) ADD_FAILURE() << what << ": " << u;
  }
}

// One control of every class, in every role its Tag can give it and bound to a variable.
TEST_F(HandlerNames, EveryHandlerAClassHooksInAnyRoleIsPublished) {
  for (const int tag : {0, 1, 2, 3, 4, 5, 6, 100}) {
    std::string text = "object Page: TForm\n";
    for (const ClassInfo* cls : RegisteredClasses()) {
      // A track bar takes a number; the others a folder, which every role can use.
      const char* bound = cls->kind == ControlKind::TrackBar ? "NUMBER" : "FOLDER";
      text += "  object C" + std::string(cls->name) + ": " + std::string(cls->name) +
              "\n    Tag = " + std::to_string(tag) + "\n    Hint = '" + bound + "'\n  end\n";
    }
    text += "end\n";
    DefineVariable(engine, "FOLDER", "C:\\Program Files\\", "test");
    DefineVariable(engine, "NUMBER", "5", "test");
    for (const std::string& u : UnlistedHandlers(text, "Every.dfm")) ADD_FAILURE() << "Tag " << tag << ": " << u;
  }
}

}  // namespace
}  // namespace pkw::forms
