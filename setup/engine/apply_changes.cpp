#include "apply_changes.h"

// Placeholder: "Apply Changes" is being built.
namespace pkw {

void RegisterApplyStatements() {}

}  // namespace pkw
