#pragma once
// A test that runs whole scripts against a fresh engine and the fake host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "script_fixture.h"
#include "core/engine_state.h"
#include "install/setup_run.h"
#include "script/script_run.h"

namespace pkw::test {

class ScriptTest : public EngineTest {
 protected:
  void SetUp() override { ResetEngine(engine); }
  void Run(const std::vector<std::string>& lines) {
    LoadScript(engine, lines);
    RunScript(host, engine, nullptr, kFixturePackage);
  }
  // The lines run, "\xA6" in a parameter standing for a bar, which the line form cannot hold.
  void RunWithBars(const std::vector<std::string>& lines) {
    LoadScript(engine, lines);
    for (Statement& statement : engine.script.statements)
      for (std::string& p : statement.params)
        for (size_t at; (at = p.find("\xA6")) != std::string::npos;) p.replace(at, 1, "|");
    RunScript(host, engine, nullptr, kFixturePackage);
  }
  FakeHost host;
};

}  // namespace pkw::test
