/*
 * Implements the three folder views and the page's lists of the file system. Each view is a pair
 * of functions: one rebuilds a control's items or nodes for a folder, and the other reads back the
 * folder its selection names. The control's class exchange entry says which pair applies.
 * ShowFolder adds a trailing backslash to the folder, stores it in directory and passes the
 * root-to-folder chain to the view. ChosenFolder gives the next folder to show. FillDirectoryList
 * defers to ShowFolder for folder controls, so one call serves plain lists and the three views.
 */
#include "forms/exchange/folder_controls.h"

#include <algorithm>
#include <cctype>

#include "forms/exchange/class_exchange.h"
#include "core/path_text.h"

namespace pkw::forms {

namespace {

constexpr std::string_view kUp = "..";

// "C:\a\b\" -> "C:\a\"; '' for a root.
std::string Parent(std::string_view folder) {
  // Starting the search before the trailing backslash skips it. For "C:\a\b\" the last backslash
  // before index 5 is at 4, giving "C:\a\". "C:\" has none before index 1, so it gives ''.
  if (folder.size() < 2) return std::string();
  const size_t slash = folder.find_last_of('\\', folder.size() - 2);
  return slash == std::string_view::npos ? std::string() : std::string(folder.substr(0, slash + 1));
}

// The folders from the root down to folder: "C:\", "C:\a\", "C:\a\b\".
std::vector<std::string> Chain(std::string_view folder) {
  std::vector<std::string> chain;
  // Each parent is inserted at the front, so the root comes first. The loop stops when Parent
  // returns ''.
  for (std::string f(folder); !f.empty(); f = Parent(f)) chain.insert(chain.begin(), f);
  return chain;
}

// The last part of a folder: "b" of "C:\a\b\", "C:\" of a root.
std::string LastPart(std::string_view folder) {
  const std::string parent = Parent(folder);
  // Drops the parent's prefix and the trailing backslash: "C:\a\b\" minus "C:\a\" leaves "b".
  return parent.empty() ? std::string(folder)
                        : std::string(folder.substr(parent.size(), folder.size() - parent.size() - 1));
}

bool SameDrive(std::string_view drive, std::string_view folder) {
  // Compares only the first letters, ignoring case.
  return !drive.empty() && !folder.empty() &&
         std::toupper(static_cast<unsigned char>(drive[0])) == std::toupper(static_cast<unsigned char>(folder[0]));
}

std::vector<TreeNode> FolderNodes(const std::vector<std::string>& names) {
  std::vector<TreeNode> nodes;
  for (const std::string& n : names) nodes.push_back({n, 0, -1, {}});
  return nodes;
}

// ".." (below a root) and the folder's folders.
void ShowInList(FormComponent& c, const std::string& folder, const std::vector<std::string>& chain,
                IFormSystem& system) {
  c.items.clear();
  // The ".." entry appears only when the chain has a parent, so a root lists its folders alone.
  if (chain.size() > 1) c.items.emplace_back(kUp);
  for (std::string& f : system.ListFolders(folder)) c.items.push_back(std::move(f));
  c.itemIndex = -1;
  c.itemSelected.assign(c.items.size(), false);
}

std::string ChosenInList(const FormComponent& c) {
  if (c.itemIndex < 0 || static_cast<size_t>(c.itemIndex) >= c.items.size()) return std::string();
  // Choosing ".." gives the parent, which is '' when directory is a root. Any other item is joined
  // under directory with a trailing backslash.
  if (c.items[static_cast<size_t>(c.itemIndex)] == kUp) return Parent(c.directory);
  return c.directory + c.items[static_cast<size_t>(c.itemIndex)] + "\\";
}

// The drives; below the folder's drive the way down to it, and below it its folders.
void ShowInTree(FormComponent& c, const std::string& folder, const std::vector<std::string>& chain,
                IFormSystem& system) {
  c.nodes.clear();
  c.selectedPath.clear();
  for (const std::string& drive : system.Drives()) {
    c.nodes.push_back({drive + ":\\", 0, -1, {}});
    if (!SameDrive(drive, folder)) continue;
    // The matching drive gets the selected path: its own index, then one 0 per level, since each
    // level built below it holds a single child.
    c.selectedPath = {static_cast<int>(c.nodes.size()) - 1};
    TreeNode* node = &c.nodes.back();
    for (size_t k = 1; k < chain.size(); ++k) {
      node->children.push_back({LastPart(chain[k]), 0, -1, {}});
      node = &node->children.back();
      c.selectedPath.push_back(0);
    }
    // The folder's own folders go under the last node of the chain. Other drives stay without
    // children.
    node->children = FolderNodes(system.ListFolders(folder));
  }
}

std::string ChosenInTree(const FormComponent& c) {
  std::string path;
  const std::vector<TreeNode>* level = &c.nodes;
  for (int k : c.selectedPath) {
    if (k < 0 || static_cast<size_t>(k) >= level->size()) return std::string();
    const TreeNode& n = (*level)[static_cast<size_t>(k)];
    // Each node text gets a trailing backslash, so the nodes "C:\" and "a" join to "C:\a\".
    path += IncludeBackslash(n.text);
    level = &n.children;
  }
  return path;
}

// The drives, and below the folder's drive the way down to it.
void ShowInCombo(FormComponent& c, const std::string& folder, const std::vector<std::string>& chain,
                 IFormSystem& system) {
  c.items.clear();
  for (const std::string& drive : system.Drives()) {
    c.items.push_back(drive + ":\\");
    if (!SameDrive(drive, folder)) continue;
    for (size_t k = 1; k < chain.size(); ++k) c.items.push_back(chain[k]);
  }
  c.itemIndex = -1;
  for (size_t k = 0; k < c.items.size(); ++k)
    if (IncludeBackslash(c.items[k]) == folder) c.itemIndex = static_cast<int>(k);
  c.caption = folder;
}

std::string ChosenInCombo(const FormComponent& c) {
  if (c.itemIndex < 0 || static_cast<size_t>(c.itemIndex) >= c.items.size()) return std::string();
  return IncludeBackslash(c.items[static_cast<size_t>(c.itemIndex)]);
}

}  // namespace

const FolderView kFolderList{ShowInList, ChosenInList};
const FolderView kFolderTree{ShowInTree, ChosenInTree};
const FolderView kFolderCombo{ShowInCombo, ChosenInCombo};

// A class counts as a folder control exactly when its exchange entry has a view.
bool IsFolderControl(const FormComponent& c) { return ExchangeOf(*c.cls).folder != nullptr; }

void ShowFolder(FormComponent& c, std::string_view folderIn, IFormSystem& system) {
  const std::string folder = IncludeBackslash(folderIn);
  c.directory = folder;
  // directory is stored even for a control that has no view.
  if (const FolderView* view = ExchangeOf(*c.cls).folder) view->show(c, folder, Chain(folder), system);
}

std::string ChosenFolder(const FormComponent& c) {
  const FolderView* view = ExchangeOf(*c.cls).folder;
  return view ? view->chosen(c) : std::string();
}

// ---- The lists of the file system ----

void PageExchange::FillFileList(FormComponent& c, std::string_view folder) {
  c.directory = IncludeBackslash(folder);
  // A mask may be several, parted by ';'.
  c.items.clear();
  const std::string mask = c.mask.empty() ? "*.*" : c.mask;
  // Each ';'-separated mask is listed on its own. For "*.txt;;*.log" two patterns are listed,
  // because end > p skips the empty middle part. The loop ends when p passes the size.
  for (size_t p = 0; p <= mask.size();) {
    const size_t end = std::min(mask.find(';', p), mask.size());
    if (end > p)
      for (std::string& name : files_.ListFiles(c.directory + mask.substr(p, end - p))) c.items.push_back(std::move(name));
    p = end + 1;
  }
  // Sorting and then unique drops names matched by more than one mask.
  std::sort(c.items.begin(), c.items.end());
  c.items.erase(std::unique(c.items.begin(), c.items.end()), c.items.end());
  c.itemSelected.assign(c.items.size(), false);
  c.itemIndex = -1;
}

void PageExchange::FillDirectoryList(FormComponent& c, std::string_view folder) {
  // Folder controls are rebuilt by their view. Other controls take the folder's folders as their
  // items, with no choice.
  if (IsFolderControl(c)) return ShowFolder(c, folder, system_);
  c.directory = IncludeBackslash(folder);
  c.items = system_.ListFolders(c.directory);
  c.itemIndex = -1;
}

void PageExchange::FillDriveCombo(FormComponent& c, char drive) {
  c.items = system_.Drives();
  c.itemIndex = -1;
  for (size_t k = 0; k < c.items.size(); ++k)
    if (!c.items[k].empty() &&
        std::toupper(static_cast<unsigned char>(c.items[k][0])) == std::toupper(static_cast<unsigned char>(drive)))
      c.itemIndex = static_cast<int>(k);
  // The caption is set only when the drive is listed, and then as the upper-case letter. Otherwise
  // the earlier caption stays.
  if (c.itemIndex >= 0) c.caption = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive))));
}

}  // namespace pkw::forms
