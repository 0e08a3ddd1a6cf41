// The file filter combo box over the model: its Filter as items, the chosen mask passed to the
// file list box it names (which lists its folder again), and the animation started at each fill.
#include "forms/exchange/filter_combo.h"

#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "fake_form_system.h"

namespace pkw::forms {
namespace {

using FilterCombo = pkw::test::EngineTest;

// Each row gives a Filter string and the description and mask lists expected from it. "|"
// separates description from mask, a description with no mask gets "*.*", and an empty filter
// gives no entries at all.
TEST_F(FilterCombo, FilterParsedAsTheClassDoes) {
  struct Row {
    const char* what;
    const char* filter;
    std::vector<std::string> descriptions, masks;
  };
  const Row rows[] = {
      {"pairs", "Text (*.txt)|*.txt|All|*.*", {"Text (*.txt)", "All"}, {"*.txt", "*.*"}},
      {"several masks", "Docs|*.txt;*.rtf", {"Docs"}, {"*.txt;*.rtf"}},
      {"a description without a mask", "Text|*.txt|Any", {"Text", "Any"}, {"*.txt", "*.*"}},
      {"empty", "", {}, {}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> descriptions, masks;
    // The comma operator pushes the description and the mask in one statement, so the two lists
    // stay the same length.
    for (const FileFilter& f : ParseFilter(row.filter)) descriptions.push_back(f.description), masks.push_back(f.mask);
    EXPECT_EQ(descriptions, row.descriptions) << row.what;
    EXPECT_EQ(masks, row.masks) << row.what;
  }
}

// The file list's Hint names the variable PICKED, which the test sets to C:\data\, the folder it
// expects listed. Plain has no Filter of its own and a designed ItemIndex of 5.
constexpr char kPage[] = R"(object Page: TForm
  object Files: TFileListBox
    Hint = 'PICKED'
  end
  object Filter: TFilterComboBox
    Filter = 'Text files (*.txt)|*.txt|Documents|*.doc;*.rtf|All files|*.*'
    FileList = Files
  end
  object Plain: TFilterComboBox
    ItemIndex = 5
  end
  object Clip: TAnimate
    CommonAVI = aviCopyFiles
  end
end
)";

TEST_F(FilterCombo, ItemsAndTheMaskOfTheFileList) {
  ClearVariables(engine);
  DefineVariable(engine, "PICKED", "C:\\data\\", "test");
  FakeSystem system;
  pkw::test::FakeFiles files;
  files.folders = {"C:\\", "C:\\data"};
  // Indexing files.files inserts each path with default contents; only the names matter to the
  // list.
  for (const char* f : {"C:\\data\\a.txt", "C:\\data\\b.doc", "C:\\data\\c.rtf", "C:\\data\\d.exe"}) files.files[f];
  DialogShared shared;
  PageExchange exchange(shared, system, files, engine);
  Page page;
  page.model = LoadFormModel(kPage, "filter.dfm");
  exchange.Fill(page);
  FormComponent& filter = *page.model.Find("Filter");
  FormComponent& list = *page.model.Find("Files");
  // The fill chooses the first filter, so the list shows only "a.txt", the one file matching
  // "*.txt".
  EXPECT_EQ(filter.items, (std::vector<std::string>{"Text files (*.txt)", "Documents", "All files"}));
  EXPECT_EQ(filter.itemIndex, 0);
  EXPECT_EQ(filter.caption, "Text files (*.txt)");
  EXPECT_EQ(list.items, (std::vector<std::string>{"a.txt"})) << "the first filter's mask";
  const FormComponent& plain = *page.model.Find("Plain");
  // With no Filter, Plain gets the class's one default item, and its designed index 5, which lies
  // past that single item, comes out as 0.
  EXPECT_EQ(plain.items, (std::vector<std::string>{"All files (*.*)"})) << "the class's own filter";
  EXPECT_EQ(plain.itemIndex, 0) << "a designed choice beyond the items";

  struct Row {
    const char* what;
    int choice;
    std::vector<std::string> listed;
  };
  const Row rows[] = {
      {"two masks", 1, {"b.doc", "c.rtf"}},
      {"everything", 2, {"a.txt", "b.doc", "c.rtf", "d.exe"}},
  };
  for (const Row& row : rows) {
    // Setting itemIndex alone does not relist the files; ApplyFilterMask passes the chosen mask to
    // the file list named by FileList. For example, "*.doc;*.rtf" yields b.doc and c.rtf.
    filter.itemIndex = row.choice;
    ApplyFilterMask(exchange, page, page.model.IndexOf("Filter"));
    EXPECT_EQ(list.items, row.listed) << row.what;
  }

  // Each fill starts the animation again.
  const int starts = page.model.Find("Clip")->starts;
  exchange.Fill(page);
  EXPECT_EQ(page.model.Find("Clip")->starts, starts + 1);
}

}  // namespace
}  // namespace pkw::forms
