#pragma once
// Test-only: a fresh engine (empty component lists, sizes and variables) around each test.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "install/components.h"
#include "core/engine_state.h"
#include "messages/messages.h"
#include "script_fixture.h"
#include "core/variables.h"

namespace pkw::test {

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() { ResetEngine(); }
  // The size section: name, size, name, size ...
  static void Sizes(std::initializer_list<std::string_view> pairs) {
    for (std::string_view line : pairs) Engine().components.ComponentSizes.Add(line);
  }
};

}  // namespace pkw::test
