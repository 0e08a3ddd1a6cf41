#pragma once
// The system around a page for tests: folders and files that exist, the cancel answer, the
// browse choice, and the link actions recorded.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dialog_exchange.h"

namespace pkw::forms {

class FakeSystem : public IFormSystem {
 public:
  std::set<std::string> folders, files;
  bool cancelAnswer = false;
  int cancelAsked = 0;
  std::optional<std::string> browseAnswer;
  std::vector<std::string> actions;

  bool FolderExists(std::string_view p) override {
    std::string s(p);
    if (!s.empty() && s.back() != '\\') s += '\\';
    return folders.count(s) > 0;
  }
  bool FileExists(std::string_view p) override { return files.count(std::string(p)) > 0; }
  std::map<std::string, std::string> contents;
  std::optional<std::string> ReadFile(std::string_view p) override {
    const auto found = contents.find(std::string(p));
    return found != contents.end() ? found->second : "contents of " + std::string(p);
  }
  int64_t FreeBytes(std::string_view) override { return 5242880; }
  bool ConfirmCancel(std::string_view text, std::string_view) override {
    ++cancelAsked;
    EXPECT_EQ(text, "Are you sure you want to cancel?");
    return cancelAnswer;
  }
  std::optional<std::string> BrowseForFolder() override { return browseAnswer; }
  std::vector<std::string> ListFiles(std::string_view, std::string_view) override { return {"a.txt"}; }
  std::vector<std::string> ListFolders(std::string_view) override { return {"sub"}; }
  std::vector<std::string> Drives() override { return {"C", "D"}; }
  void PlaySoundFile(std::string_view p) override { actions.push_back("play " + std::string(p)); }
  void RunProgram(std::string_view c) override { actions.push_back("run " + std::string(c)); }
  void ShellOpen(std::string_view t) override { actions.push_back("open " + std::string(t)); }
};

}  // namespace pkw::forms
