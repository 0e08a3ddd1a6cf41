#pragma once
// The print queue: job texts, first in first out, filled on the main thread and emptied by the
// print thread. A shutdown job waits its turn like any other, so the drafts queued before it
// print whole; it also closes the queue, because the program ends when the print thread reaches
// it and a job queued behind it would be taken and never printed.
#include <deque>
#include <optional>
#include <string>

#include "portable/threads.h"

namespace tvdraft {

class JobQueue {
 public:
  // Adds `job` at the tail; false, with nothing added, once a shutdown job has been queued.
  bool Push(std::string job);
  // The job at the head, removed from the queue; none when it is empty.
  std::optional<std::string> Take();

 private:
  winlib::Lock FLock;
  std::deque<std::string> FQueue;
  bool closed_ = false;
};

}  // namespace tvdraft
