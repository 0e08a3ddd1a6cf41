#pragma once
// Test-only: IAssemblies answering the package's assemblies from a field and recording every
// registration it is asked for.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seams/assemblies.h"

namespace pkw::test {

class FakeAssemblies : public IAssemblies {
 public:
  // None: the package cannot be read.
  std::optional<NamesAndVersions> assemblies;
  std::vector<std::string> packagesRead;
  bool registerResult = true;
  // "register <file>" or "unregister <file>".
  std::vector<std::string> registrations;

  std::optional<NamesAndVersions> PackageAssemblies(std::string_view package) override {
    packagesRead.emplace_back(package);
    return assemblies;
  }
  bool RegisterLibrary(std::string_view file, bool registering) override {
    registrations.push_back((registering ? "register " : "unregister ") + std::string(file));
    return registerResult;
  }
};

}  // namespace pkw::test
