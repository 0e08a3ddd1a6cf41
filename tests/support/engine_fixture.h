#pragma once
// The engine state a test owns: each test starts from a fresh one and hands it to whatever it
// calls, as the setup program's entry hands on its own.
#include <gtest/gtest.h>

#include "core/engine_state.h"

namespace pkw::test {

class EngineTest : public ::testing::Test {
 protected:
  EngineState engine;
};

}  // namespace pkw::test
