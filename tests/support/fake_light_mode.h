#pragma once
// Test-only: ILightMode over an in-memory folder. The setup program's image is "MZimage", so a
// light-mode program is "MZimage" followed by the given file's bytes. Steps named in `failing`
// fail; the program run sees the folder as it is while it runs and ends with exitCode.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "seams/light_mode.h"

namespace pkw::test {

class FakeLightMode : public ILightMode {
 public:
  static constexpr std::string_view kImage = "MZimage";

  std::map<std::string, std::string> files;
  // "write", "move <from>", "copy", "delete <path>": the steps that fail.
  std::set<std::string> failing;
  int exitCode = 0;
  int waitSteps = 2;
  // What ran: "<file> <parameters>", and the folder as the program saw it.
  std::vector<std::string> runs;
  std::map<std::string, std::string> filesDuringRun;
  // Called while the program runs (a program that changes files, a killed parent).
  std::function<void(FakeLightMode&)> duringRun;

  bool FileExists(std::string_view path) override { return files.count(std::string(path)) > 0; }
  bool WriteLightModeProgram(std::string_view given, std::string_view target) override {
    auto it = files.find(std::string(given));
    if (it == files.end() || files.count(std::string(target))) return false;
    if (failing.count("write")) return false;  // the part written is removed again
    files[std::string(target)] = std::string(kImage) + it->second;
    return true;
  }
  bool IsLightModeProgramOf(std::string_view program, std::string_view given) override {
    auto p = files.find(std::string(program)), g = files.find(std::string(given));
    return p != files.end() && g != files.end() && p->second == std::string(kImage) + g->second;
  }
  bool MoveFileNoReplace(std::string_view from, std::string_view to) override {
    auto it = files.find(std::string(from));
    if (failing.count("move " + std::string(from)) || it == files.end() || files.count(std::string(to))) return false;
    files[std::string(to)] = it->second;
    files.erase(it);
    return true;
  }
  bool CopyFileNew(std::string_view from, std::string_view to) override {
    auto it = files.find(std::string(from));
    if (failing.count("copy") || it == files.end() || files.count(std::string(to))) return false;
    files[std::string(to)] = it->second;
    return true;
  }
  bool RemoveFile(std::string_view path) override {
    if (failing.count("delete " + std::string(path))) return false;
    files.erase(std::string(path));
    return true;
  }
  int RunProgram(std::string_view file, std::string_view parameters,
                 const std::function<void(std::uintptr_t worker)>& waitStep) override {
    runs.push_back(std::string(file) + " " + std::string(parameters));
    filesDuringRun = files;
    if (duringRun) duringRun(*this);
    for (int step = 0; step < waitSteps; ++step) waitStep(0x77);
    return exitCode;
  }
};

}  // namespace pkw::test
