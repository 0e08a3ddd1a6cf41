// The media worker handle: whoever settles it first wins, and a stuck worker that is
// abandoned keeps running until it ends by itself, finding its results unwanted.
#include "seams/media_worker.h"

#include <gtest/gtest.h>

#include <memory>

#include "portable/threads.h"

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
  winlib::Lock transfer;  // held here: the worker's transfer does not come back until released
  transfer.Acquire();
  bool finishedAnswer = true;
  winlib::WorkerThread stuck([worker, &transfer, &finishedAnswer] {
    winlib::LockGuard stuckInTransfer(transfer);
    finishedAnswer = worker->Finish();
  });
  EXPECT_FALSE(worker->Done());
  EXPECT_TRUE(worker->Abandon());
  EXPECT_TRUE(worker->Done()) << "the waiting loop ends while the worker is still stuck";
  transfer.Release();
  stuck.Join();
  EXPECT_FALSE(finishedAnswer);
  EXPECT_TRUE(worker->Abandoned());
}

}  // namespace
}  // namespace pkw::media
