// The print queue: arrival order, and nothing taken behind a shutdown job.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "job_queue.h"

namespace tvdraft {
namespace {

using Jobs = std::vector<std::string>;

TEST(JobQueue, AShutdownJobWaitsItsTurnAndNothingIsTakenBehindIt) {
  struct Case {
    const char* what;
    Jobs pushed;
    std::vector<bool> taken;  // what Push answered, job by job
    Jobs out;                 // what the print thread takes, in order
  } cases[] = {
      {"drafts and the empty job in arrival order", {"a.dft", "", "b.dft"}, {true, true, true}, {"a.dft", "", "b.dft"}},
      {"the drafts before a shutdown job come first",
       {"a.dft", "b.dft", "c.dft", "-c"},
       {true, true, true, true},
       {"a.dft", "b.dft", "c.dft", "-c"}},
      {"nothing behind a shutdown job, not even another one",
       {"a.dft", "-T", "b.dft", "-c", ""},
       {true, true, false, false, false},
       {"a.dft", "-T"}},
      {"a shutdown job alone", {"-t", "a.dft"}, {true, false}, {"-t"}},
      {"\"-C\" with more text is a draft", {"-C extra", "b.dft"}, {true, true}, {"-C extra", "b.dft"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobQueue queue;
    std::vector<bool> taken;
    for (const std::string& job : c.pushed) taken.push_back(queue.Push(job));
    EXPECT_EQ(taken, c.taken);
    Jobs out;
    while (std::optional<std::string> job = queue.Take()) out.push_back(*job);
    EXPECT_EQ(out, c.out);
  }
}

TEST(JobQueue, StaysClosedOnceItsShutdownJobHasBeenTaken) {
  // The program is ending then: a job queued now would never print.
  JobQueue queue;
  ASSERT_TRUE(queue.Push("-c"));
  EXPECT_EQ(queue.Take(), "-c");
  EXPECT_FALSE(queue.Push("late.dft"));
  EXPECT_EQ(queue.Take(), std::nullopt);
}

}  // namespace
}  // namespace tvdraft
