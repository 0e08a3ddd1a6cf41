// The folder controls over the model: filled for the folder they show, navigable (a choice
// names the next folder), and their change handlers writing the chosen folder into the
// variable of their Hint.
#include "forms/exchange/folder_controls.h"

#include <gtest/gtest.h>

#include "core/variables.h"
#include "fake_form_system.h"
#include "core/engine_state.h"
#include "engine_fixture.h"

namespace pkw::forms {
namespace {

constexpr char kPage[] = R"(object Page: TForm
  object Dirs: TDirectoryListBox
    Hint = 'DIRS'
  end
  object Tree: TPTShellTree
    Hint = 'TREE'
  end
  object Combo: TPTShellCombo
    Hint = 'COMBO'
  end
end
)";

using FolderControls = pkw::test::EngineTest;

TEST_F(FolderControls, FilledNavigableAndTheChoiceWritten) {
  // Each control's Hint names the variable it starts from and writes its choice to, so all three
  // controls open in Program Files.
  ClearVariables(engine);
  DefineVariable(engine, "DIRS", "C:\\Program Files\\", "test");
  DefineVariable(engine, "TREE", "C:\\Program Files\\", "test");
  DefineVariable(engine, "COMBO", "C:\\Program Files\\", "test");
  FakeSystem system;  // every folder holds one folder, "sub"; drives C and D
  pkw::test::FakeFiles files;
  files.folders = {"C:\\", "C:\\Program Files", "C:\\Program Files\\sub"};
  DialogShared shared;
  // The exchange reads folders through the fake system and fake files, and Fill must run before
  // the controls hold any items or nodes.
  PageExchange exchange(shared, system, files, engine);
  Page page;
  page.model = LoadFormModel(kPage, "folders.dfm");
  exchange.Fill(page);
  FormComponent& dirs = *page.model.Find("Dirs");
  FormComponent& tree = *page.model.Find("Tree");
  FormComponent& combo = *page.model.Find("Combo");
  // The directory list puts the way up first and then the one subfolder the fake system reports,
  // so index 0 is ".." and index 1 is "sub".
  EXPECT_EQ(dirs.items, (std::vector<std::string>{"..", "sub"}));
  // Only drive C is expanded, down the current folder's path, while D stays a bare top node.
  ASSERT_EQ(tree.nodes.size(), 2u) << "the drives";
  EXPECT_EQ(tree.nodes[0].text, "C:\\");
  ASSERT_EQ(tree.nodes[0].children.size(), 1u);
  EXPECT_EQ(tree.nodes[0].children[0].text, "Program Files");
  EXPECT_EQ(tree.nodes[0].children[0].children.at(0).text, "sub");
  // The path is a list of child indexes from the top: drive 0 (C:\), then its child 0 (Program
  // Files).
  EXPECT_EQ(tree.selectedPath, (std::vector<int>{0, 0}));
  // The combo puts the current folder right after its drive and selects it at index 1.
  EXPECT_EQ(combo.items, (std::vector<std::string>{"C:\\", "C:\\Program Files\\", "D:\\"}));
  EXPECT_EQ(combo.itemIndex, 1);

  struct Row {
    const char* what;
    FormComponent& control;
    std::function<void()> choose;
    const char* variable;
    const char* folder;
  };
  // The rows run in order, and each starts from the state the previous row left. After the list
  // enters sub, its ".." at index 0 goes back up to Program Files. The tree's drive row follows
  // the tree's own descent into sub.
  const Row rows[] = {
      {"a folder of the directory list", dirs, [&] { dirs.itemIndex = 1; }, "DIRS", "C:\\Program Files\\sub\\"},
      {"the directory list's way up", dirs, [&] { dirs.itemIndex = 0; }, "DIRS", "C:\\Program Files\\"},
      {"a folder below the tree's selection", tree,
       [&] {
         tree.selectedPath = {0, 0, 0};
       },
       "TREE", "C:\\Program Files\\sub\\"},
      {"a drive of the tree", tree, [&] { tree.selectedPath = {1}; }, "TREE", "D:\\"},
      {"a folder of the shell combo", combo, [&] { combo.itemIndex = 0; }, "COMBO", "C:\\"},
  };
  for (const Row& row : rows) {
    row.choose();
    // The control is addressed by its index in the model, and the choice set above is read when
    // its OnChange fires.
    exchange.Fire(page, page.model.IndexOf(row.control.name), "OnChange");
    EXPECT_EQ(GetVariable(engine, row.variable), row.folder) << row.what;
    // A chosen folder carries a trailing backslash both in the variable and in the control.
    EXPECT_EQ(row.control.directory, row.folder) << row.what << ": the control shows the chosen folder";
  }
  // Going up refilled the list from Program Files, which again holds only sub.
  EXPECT_EQ(dirs.items, (std::vector<std::string>{"..", "sub"})) << "the list shows the folder it went up to";
}

}  // namespace
}  // namespace pkw::forms
