// The C++ runtime's default terminate handler prints the uncaught exception's demangled type
// name, and so pulls the whole demangler (about 50 KB with its unwind tables) into every
// program. These GUI programs have no console to print it to, and every error is caught and
// reported before it could get that far: end as std::abort does.
// Linked as an object (not from an archive), so that it stands in for the runtime's own.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
