// Runs the setup's own script check on an install script the builder wrote (--overlay), so the
// builder's refusals can be held against the check they stand in for. Prints the check's
// result and message on one line; exits 0 when the script passed, 1 when the check refused it,
// 2 on a file it cannot read.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/engine_state.h"
#include "script/script_check.h"
#include "startup/overlay_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 2;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    pkw::EngineState state;
    pkw::OverlayFillScriptModel(pkw::OverlayRead(bytes), state);
    std::string message;
    const int r = pkw::CompileScript(state, message);
    std::printf("%d %s\n", r, message.c_str());
    return r == -1 ? 0 : 1;
  } catch (const std::exception& e) {
    std::printf("error %s\n", e.what());
    return 2;
  }
}
