// The media worker handle: whoever settles it first wins, and a stuck worker that is
// abandoned keeps running until it ends by itself, finding its results unwanted.
#include "seams/media_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace pkw::media {
namespace {

TEST(MediaWorker, TheFirstToSettleWins) {
  MediaWorker finished;
  EXPECT_FALSE(finished.Done());
  EXPECT_TRUE(finished.Finish());
  EXPECT_FALSE(finished.Abandon()) << "a watchdog after the end changes nothing";
  EXPECT_TRUE(finished.Done());
  EXPECT_FALSE(finished.Abandoned());

  MediaWorker abandoned;
  EXPECT_TRUE(abandoned.Abandon());
  EXPECT_TRUE(abandoned.Done());
  EXPECT_FALSE(abandoned.Finish()) << "the late worker learns its results are unwanted";
  EXPECT_TRUE(abandoned.Abandoned());
}

TEST(MediaWorker, AStuckWorkerIsAbandonedAndEndsOnItsOwn) {
  auto worker = std::make_shared<MediaWorker>();
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  bool finishedAnswer = true;
  std::thread stuck([worker, &m, &cv, &release, &finishedAnswer] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&release] { return release; });  // a transfer that never comes back
    finishedAnswer = worker->Finish();
  });
  EXPECT_FALSE(worker->Done());
  EXPECT_TRUE(worker->Abandon());
  EXPECT_TRUE(worker->Done()) << "the waiting loop ends while the worker is still stuck";
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_one();
  stuck.join();
  EXPECT_FALSE(finishedAnswer);
  EXPECT_TRUE(worker->Abandoned());
}

}  // namespace
}  // namespace pkw::media
