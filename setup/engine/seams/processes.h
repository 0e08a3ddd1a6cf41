#pragma once
// Programs and services as the engine reaches them: "Run Program" and "Run Program As", the
// process checks and "Terminate Program", service queries and control. Empty until those
// statements are built; each adds its operation here and to the fakes.
namespace pkw {

class IProcesses {
 public:
  virtual ~IProcesses() = default;
};

}  // namespace pkw
