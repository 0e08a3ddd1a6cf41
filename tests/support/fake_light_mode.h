#pragma once
// Test-only: ILightMode over the fake host's files. The setup program's image is the line
// "MZimage", so a light-mode program is that line followed by the given file's lines. The write
// fails when `failing` holds "write"; the program run sees the files as they are while it runs
// and ends with exitCode.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fake_files.h"
#include "seams/light_mode.h"

namespace pkw::test {

class FakeLightMode : public ILightMode {
 public:
  static constexpr std::string_view kImage = "MZimage";

  FakeFiles* files = nullptr;  // the host's files, set when the host hands this seam out
  std::set<std::string> failing;
  int exitCode = 0;
  int waitSteps = 2;
  // What ran: "<file> <parameters>", and the files as the program saw them.
  std::vector<std::string> runs;
  std::map<std::string, winlib::TStringList> filesDuringRun;
  // Called while the program runs (a program that changes files, a killed parent).
  std::function<void(FakeLightMode&)> duringRun;

  // The light-mode program of the given file's lines.
  static winlib::TStringList ProgramOf(const winlib::TStringList& given) {
    winlib::TStringList program{kImage};
    for (const std::string& line : given) program.Add(line);
    return program;
  }

  bool WriteLightModeProgram(std::string_view given, std::string_view target) override {
    auto it = files->files.find(std::string(given));
    if (it == files->files.end() || files->Exists(target)) return false;
    if (failing.count("write")) return false;  // the part written is removed again
    files->files[std::string(target)] = ProgramOf(it->second);
    return true;
  }
  bool IsLightModeProgramOf(std::string_view program, std::string_view given) override {
    auto p = files->files.find(std::string(program)), g = files->files.find(std::string(given));
    return p != files->files.end() && g != files->files.end() && p->second.Lines() == ProgramOf(g->second).Lines();
  }
  int RunProgram(std::string_view file, std::string_view parameters,
                 const std::function<void(std::uintptr_t worker)>& waitStep) override {
    runs.push_back(std::string(file) + " " + std::string(parameters));
    filesDuringRun = files->files;
    if (duringRun) duringRun(*this);
    for (int step = 0; step < waitSteps; ++step) waitStep(0x77);
    return exitCode;
  }
};

}  // namespace pkw::test
