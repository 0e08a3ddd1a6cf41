#pragma once
// Test-only: a fresh engine (empty components, sizes and variables) around each test, and the
// component model read back as names, choices and size lines.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/components.h"
#include "core/engine_state.h"
#include "messages/messages.h"
#include "engine_fixture.h"
#include "script_fixture.h"
#include "core/variables.h"

namespace pkw::test {

// A component's choice: selected or not, or none recorded yet.
using Choice = std::optional<bool>;
inline constexpr Choice kNoChoice = std::nullopt;

inline std::vector<std::string> ComponentNamesOf(const ComponentState& c) {
  std::vector<std::string> names;
  for (const Component& entry : c.Entries) names.push_back(entry.name);
  return names;
}

inline std::vector<Choice> ChoicesOf(const ComponentState& c) {
  std::vector<Choice> choices;
  for (const Component& entry : c.Entries) choices.push_back(entry.chosen ? Choice(entry.selected) : kNoChoice);
  return choices;
}

// A component as the installed state leaves it: defined by no statement yet, no description.
inline void AddLoadedComponent(ComponentState& c, std::string_view name, Choice choice) {
  c.Entries.push_back(Component{std::string(name), {}, choice.value_or(false), choice.has_value()});
}

// The size section as lines: name, size, name, size ...
inline void AddSizeLines(ComponentState& c, std::initializer_list<std::string_view> lines) {
  AppendComponentSizeLines(c, std::vector<std::string>(lines.begin(), lines.end()));
}

class ComponentTest : public EngineTest {
 protected:
  void SetUp() override { Reset(); }

  void Reset() { ResetEngine(engine); }
  void Sizes(std::initializer_list<std::string_view> pairs) { AddSizeLines(engine.components, pairs); }
};

}  // namespace pkw::test
