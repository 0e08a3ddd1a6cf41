#pragma once
// Test-only: each web server statement with the value its result variable R ends with where no
// web server can be reached; shared by the test over the fake and the one under Wine.
#include <vector>

namespace pkw::test {

struct IisErrorCase {
  const char* what;
  const char* line;
  const char* result;  // R afterwards; nullptr: R is not written
};

inline const std::vector<IisErrorCase>& IisErrorCases() {
  static const std::vector<IisErrorCase> cases = {
      {"site list", "Get IIS Site List|R", ""},
      {"site index", "Get IIS Site Index|Default Web Site|R", "0"},
      {"property", "Get IIS Property|TRUE||1||ServerComment|R", "!ERROR!"},
      {"anonymous user", "IIS Anonymous User|R", ""},
      {"set property", "Set IIS Property|TRUE||1||ServerComment|x", nullptr},
      {"create site", "Create IIS Site|Shop|2|127.0.0.1||8080|8443|120|TRUE|TRUE|TRUE|TRUE|FALSE|FALSE|10|1", nullptr},
      {"create folder",
       "Create Virtual Folder|app|C:\\App|FALSE|TRUE|FALSE|FALSE|TRUE|FALSE|0|0|FALSE|||FALSE|FALSE|FALSE|.a=b|1",
       nullptr},
      {"delete site", "Delete IIS Site|1", nullptr},
      {"delete folder", "Delete Virtual Folder|1|app", nullptr},
      {"control site", "Control IIS Site|1|2", nullptr},
  };
  return cases;
}

}  // namespace pkw::test
