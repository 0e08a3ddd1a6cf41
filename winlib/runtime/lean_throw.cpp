// The C++ runtime reports a broken precondition of its containers and strings (a length past
// max_size(), a position past the end) by throwing std::logic_error or one of its kin. Their
// constructors keep the message in the runtime's copy-on-write string, and that brings a
// second whole string implementation and std::random_device with it: about 80 KB of pkw.lib
// and about 55 KB of the setup. Both programs catch these only as std::exception, so here they
// are thrown as one exception type holding the runtime's message (the format text where it
// would format); allocation failures stay std::bad_alloc. A thread or lock the runtime cannot
// make (std::system_error, built on std::runtime_error too) is reported the same way.
// Linked as an object (not from an archive), so that it stands in for the runtime's own.
#include <bits/functexcept.h>

#include <exception>
#include <new>
#include <typeinfo>

namespace {

class RuntimeCheckFailed : public std::exception {
 public:
  explicit RuntimeCheckFailed(const char* what) noexcept : what_(what ? what : "C++ runtime check failed") {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;  // the runtime passes a text that lives as long as the program
};

[[noreturn]] void Fail(const char* what) { throw RuntimeCheckFailed(what); }

}  // namespace

namespace std {
void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* what) { Fail(what); }
void __throw_domain_error(const char* what) { Fail(what); }
void __throw_invalid_argument(const char* what) { Fail(what); }
void __throw_length_error(const char* what) { Fail(what); }
void __throw_out_of_range(const char* what) { Fail(what); }
void __throw_out_of_range_fmt(const char* format, ...) { Fail(format); }
void __throw_runtime_error(const char* what) { Fail(what); }
void __throw_range_error(const char* what) { Fail(what); }
void __throw_overflow_error(const char* what) { Fail(what); }
void __throw_underflow_error(const char* what) { Fail(what); }
void __throw_system_error(int) { Fail("The system refused a thread or lock to the C++ runtime"); }
}  // namespace std
