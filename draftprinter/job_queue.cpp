/*
 * Push and Take each hold the one lock for their whole step, so the main thread and the print
 * thread can use the queue at once.
 */
#include "job_queue.h"

#include "job.h"

namespace tvdraft {

bool JobQueue::Push(std::string job) {
  winlib::LockGuard lock(FLock);
  if (closed_) return false;
  // The shutdown job itself is still queued and taken; only the pushes after it are refused.
  if (ClassifyJob(job) == JobKind::Shutdown) closed_ = true;
  FQueue.push_back(std::move(job));
  return true;
}

std::optional<std::string> JobQueue::Take() {
  winlib::LockGuard lock(FLock);
  if (FQueue.empty()) return std::nullopt;
  std::string job = std::move(FQueue.front());
  FQueue.pop_front();
  return job;
}

}  // namespace tvdraft
