#pragma once
// Translation files in a scratch support folder, so that a script that sets LANGUAGE to
// "German" runs with one statement's translatable texts translated.
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "language_test_support.h"
#include "script_fixture.h"

namespace pkw::test {

class GermanTranslation {
 public:
  // statement: the script line (from 0) whose texts 1, 2, ... become the given ones.
  GermanTranslation(EngineState& engine, int statement, const std::vector<std::string>& texts) {
    std::string keys, lines;
    for (const std::string& text : texts) {
      keys += FixtureGuid(statement) + "\r\n";
      lines += text + "\r\n";
    }
    folder_.Write("Demo.mtx", keys);
    folder_.Write("translations.German", lines);
    folder_.Write("translations.Original", lines);
    folder_.Write("translations.Map", "");
    engine.paths.SupportDir = folder_.Dir();
    engine.product.ProductTitle = "Demo";
  }

 private:
  pkw::testing::ScratchFolder folder_{"translated-script"};
};

}  // namespace pkw::test
