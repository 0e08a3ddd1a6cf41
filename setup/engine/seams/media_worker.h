#pragma once
// The handle a media worker thread (extraction, download, media copy) shares with the thread
// that waits for it and with that thread's watchdog. The waiting loop ends when the handle is
// done: the worker finished, or the watchdog gave up on it after the user cancelled. A worker
// that is given up is never killed (a killed thread leaves locks and heaps in any state): it
// runs on, finds itself abandoned, and must then publish nothing and end quietly. Hold the
// handle and everything the worker touches by shared_ptr, so an abandoned worker outlives its
// waiter safely.
#include <atomic>

namespace pkw::media {

// The three media threads, each with a watchdog of its own (x, y and z of the helper form).
enum class MediaThread { Extraction, Download, MediaCopy };

class MediaWorker {
 public:
  // The worker: its work has ended. False when the watchdog abandoned it first; its results
  // are then no longer wanted.
  bool Finish() { return Settle(State::Finished); }
  // The watchdog: gives up on a worker that has not finished. False when it finished first.
  bool Abandon() { return Settle(State::Abandoned); }

  // The waiting loop ends once this is true.
  bool Done() const { return state_.load() != State::Running; }
  // Checked by the worker between steps: stop and publish nothing.
  bool Abandoned() const { return state_.load() == State::Abandoned; }

 private:
  enum class State { Running, Finished, Abandoned };
  bool Settle(State to) {
    State expected = State::Running;
    return state_.compare_exchange_strong(expected, to);
  }
  std::atomic<State> state_{State::Running};
};

}  // namespace pkw::media
