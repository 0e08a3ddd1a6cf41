#pragma once
// Test-only: plug-in libraries as functions of the test, found by their full path; records
// every load, unload and call. Only the plug-in's worker touches the records while it runs.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "seams/plugins.h"

namespace pkw::test {

// One RunTimeExecute call as the plug-in sees it.
struct PluginArgs {
  std::uintptr_t window;
  std::string variables;
  std::string input;
  const PluginProgress& progress;
  int32_t* data;
  char* buffer;  // null: the length query
};
// The plug-in's answer; none: an error raised inside the call.
using FakePlugin = std::function<std::optional<int32_t>(const PluginArgs&)>;

// A plug-in whose output is the text made from the variables it received.
inline FakePlugin ReturningText(std::function<std::string(const PluginArgs&)> make) {
  return [make](const PluginArgs& args) -> std::optional<int32_t> {
    const std::string text = make(args);
    if (args.buffer) std::memcpy(args.buffer, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
  };
}

class FakePlugins : public IPlugins {
 public:
  std::map<std::string, FakePlugin> libraries;  // by full path
  // Every call in order: "load <path>", "unload", "length", "buffer".
  std::vector<std::string> calls;

  std::unique_ptr<IPluginLibrary> LoadPlugin(std::string_view path) override {
    Record("load " + std::string(path));
    auto it = libraries.find(std::string(path));
    if (it == libraries.end()) return nullptr;
    return std::make_unique<Library>(*this, it->second);
  }

 private:
  class Library : public IPluginLibrary {
   public:
    Library(FakePlugins& owner, FakePlugin plugin) : owner_(owner), plugin_(std::move(plugin)) {}
    ~Library() override { owner_.Record("unload"); }
    std::optional<int32_t> Execute(std::uintptr_t window, const char* variables, const char* input,
                                   const PluginProgress& progress, int32_t* data, std::span<char> buffer) override {
      owner_.Record(buffer.empty() ? "length" : "buffer");
      return plugin_(PluginArgs{window, variables, input, progress, data, buffer.empty() ? nullptr : buffer.data()});
    }

   private:
    FakePlugins& owner_;
    FakePlugin plugin_;
  };

  void Record(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace pkw::test
