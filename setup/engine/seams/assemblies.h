#pragma once
// What the assembly and library statements ask of the system beside the .NET tools, which run
// as programs: the assemblies a package installs, read from its tables, and a type library or
// COM server registered or unregistered.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

// The "Name" and "Version" values of one assembly of the package's MsiAssemblyName table.
struct PackageAssembly {
  std::string name, version;
  bool operator==(const PackageAssembly&) const = default;
};

class IAssemblies {
 public:
  virtual ~IAssemblies() = default;
  // For each component of the MsiAssembly table in table order, its names and then its
  // versions; none when the package or a query cannot be read.
  struct NamesAndVersions {
    std::vector<std::string> names, versions;
  };
  virtual std::optional<NamesAndVersions> PackageAssemblies(std::string_view package) = 0;
  // By the file's extension: a type library (".tlb"), a COM server program (".exe", true once
  // it started with /regserver or /unregserver) or a COM server library. False on any failure.
  // The current folder is the file's folder meanwhile and the one before afterwards.
  virtual bool RegisterLibrary(std::string_view file, bool registering) = 0;
};

}  // namespace pkw
