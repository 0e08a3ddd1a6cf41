#pragma once
// The assemblies seam on Win32: the package's assembly names and versions read through msi.dll
// with parameter records, and type libraries and COM servers registered or unregistered.
#include "seams/assemblies.h"

namespace pkw {

class WinAssemblies : public IAssemblies {
 public:
  std::optional<NamesAndVersions> PackageAssemblies(std::string_view package) override;
  bool RegisterLibrary(std::string_view file, bool registering) override;
};

}  // namespace pkw
