#pragma once
// A test that runs whole scripts against a fresh engine and the fake host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_fixture.h"
#include "core/engine_state.h"
#include "script/script_run.h"

namespace pkw::test {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }
  void Run(const std::vector<std::string>& lines) {
    LoadScript(lines);
    RunScript(host, ScriptLists::Global(), nullptr, kFixturePackage);
  }
  // The lines run, "\xA6" in a parameter standing for a bar, which the line form cannot hold.
  void RunWithBars(const std::vector<std::string>& lines) {
    LoadScript(lines);
    auto& params = Engine().script.ScriptParameters;
    for (int i = 0; i < params.Count(); ++i) {
      std::string p = params[i];
      for (size_t at; (at = p.find("\xA6")) != std::string::npos;) p.replace(at, 1, "|");
      params.Put(i, p);
    }
    RunScript(host, ScriptLists::Global(), nullptr, kFixturePackage);
  }
  FakeHost host;
};

}  // namespace pkw::test
