#pragma once
// Whole-script tests of the recorded actions: the script tests' fake host, command headers for
// chosen statements, and readers for the property queue and the ".par" lines an installer run
// received.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "install/recorded_actions.h"
#include "seams/install_system.h"
#include "script_fixture.h"
#include "core/script_model.h"
#include "script_test.h"

namespace pkw::test {

using Lines = std::vector<std::string>;

inline constexpr char kProduct[] = "{CAFBA073-1234-4321-ABCD-0123456789AB}";
inline constexpr char kRevision[] = "{5EEDC0DE-0000-4000-8000-00000000000A}";

// "name=value" for each entry of the property queue, in order.
inline Lines QueuedProperties(const EngineState& engine) {
  Lines entries;
  for (int p = 0; p < engine.recorded.PropertyQueueNames.Count(); ++p)
    entries.push_back(engine.recorded.PropertyQueueNames[p] + "=" + engine.recorded.PropertyQueueValues[p]);
  return entries;
}

// "name=value" for each pair of ".par" lines in a comma text.
inline Lines ParPairs(const std::vector<InstallerProperty>& lines) {
  Lines pairs;
  for (const InstallerProperty& line : lines) pairs.push_back(line.name + "=" + line.value);
  return pairs;
}

class ActionTest : public ScriptTest {
 protected:
  // The builder's header for statement index k.
  void Header(int k, const std::string& header) {
    engine.script.CommandHeaders.Add(header);
    engine.script.CommandHeaders.Add(std::to_string(k));
  }
};

}  // namespace pkw::test
