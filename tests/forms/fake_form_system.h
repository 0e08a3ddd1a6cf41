#pragma once
// The system around a page for tests: file contents, the cancel answer, the browse choice, and
// the link actions recorded. Its files and folders are the fake files' (fake_files.h).
#include <gtest/gtest.h>

#include <map>

#include "forms/exchange/dialog_exchange.h"
#include "fake_files.h"

namespace pkw::forms {

class FakeSystem : public IFormSystem {
 public:
  bool cancelAnswer = false;
  int cancelAsked = 0;
  std::optional<std::string> browseAnswer;
  std::vector<std::string> actions;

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
  std::vector<std::string> ListFolders(std::string_view) override { return {"sub"}; }
  std::vector<std::string> Drives() override { return {"C", "D"}; }
  void PlaySoundFile(std::string_view p) override { actions.push_back("play " + std::string(p)); }
  void RunProgram(std::string_view c) override { actions.push_back("run " + std::string(c)); }
  void ShellOpen(std::string_view t) override { actions.push_back("open " + std::string(t)); }
};

}  // namespace pkw::forms
