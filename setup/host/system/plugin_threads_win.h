#pragma once
// The threads a plug-in starts, watched to their end. Under Wine a thread that runs out of
// stack with too little room left to report the overflow is ended on the spot, no handler
// called, and the setup would go on as if nothing had happened. A thread that starts while a
// plug-in library is loaded, outside the setup's own code, and ends without passing through its
// thread end (ended by the system, or by TerminateThread) is reported as lost.
#include <string_view>

namespace pkw {

// Starts the watch; lost gets a one-line reason, on the watch's own thread or on the one that
// unloads the library, and must not return.
void WatchPluginThreads(void (*lost)(std::string_view reason));

// While one lives (a plug-in library's load to its unload), new threads that start outside the
// setup's own code are watched.
class NewThreadWatch {
 public:
  NewThreadWatch();
  ~NewThreadWatch();
  NewThreadWatch(NewThreadWatch&& other) noexcept;
  NewThreadWatch& operator=(NewThreadWatch&&) = delete;

 private:
  bool on_ = true;
};

}  // namespace pkw
