/*
 * Runs a crew over numbered parts and lets the callbacks record what ran where, then checks the
 * records once the call has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "toolkit/Threads.h"

// Every part is done once, a stretch of them by one worker, no worker by
// two threads at once; a part that throws is rethrown.
TEST(TThreadCrew, ForEachInStretchesDoesEachPartOnceAStretchAWorker) {
  constexpr std::size_t kParts = 1000, kEach = 7;
  TThreadCrew crew(4);
  std::vector<std::atomic<int>> done(kParts);
  std::vector<unsigned> workerOf(kParts, ~0u);
  std::vector<std::atomic<int>> busy(crew.Size());
  std::atomic<bool> shared{false};
  crew.ForEachInStretches(kParts, kEach, [&](std::size_t i, unsigned worker) {
    ASSERT_LT(worker, crew.Size());
    // A count already above zero means another thread is inside a part under the same worker
    // number.
    if (busy[worker].fetch_add(1) != 0) shared = true;
    ++done[i];
    workerOf[i] = worker;
    busy[worker].fetch_sub(1);
  });
  EXPECT_FALSE(shared);
  for (std::size_t i = 0; i < kParts; ++i) {
    EXPECT_EQ(done[i], 1) << i;
    // Rounding down gives the first part of the stretch: 13 / 7 * 7 is 7, so part 13 must share
    // part 7's worker.
    EXPECT_EQ(workerOf[i], workerOf[i / kEach * kEach]) << i;
  }
  std::atomic<std::size_t> calls{0};
  crew.ForEachInStretches(0, 0, [&](std::size_t, unsigned) { ++calls; });
  // A stretch size of zero must still do all three parts, while zero parts make no call, hence 3.
  crew.ForEachInStretches(3, 0, [&](std::size_t, unsigned) { ++calls; });
  EXPECT_EQ(calls, 3u);
  EXPECT_THROW(crew.ForEachInStretches(kParts, 1,
                                       [&](std::size_t i, unsigned) {
                                         if (i == 500) throw std::runtime_error("part 500");
                                       }),
               std::runtime_error);
}
