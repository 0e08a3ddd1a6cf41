#pragma once
// A test that runs whole scripts against a fresh engine and the fake host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_fixture.h"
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
  FakeHost host;
};

}  // namespace pkw::test
