// Threads for work that is cut into parts: how many cores the process may
// use, and crews that share one set of helper threads for the whole process.
#pragma once

#include <cstddef>
#include <functional>

// The cores this process may run on (at least 1).
unsigned UsableCores();

// The threads of one piece of work: the calling thread and up to Size() - 1
// helpers. The process keeps one set of helper threads, one fewer than its
// cores, started as work first needs them and kept for the next; a crew
// costs nothing to make, and for each job takes as many of the helpers as
// are free. The calling thread always works on its own job, so a job never
// waits for a helper: crews on several threads at once, or a crew made
// within a job, share the helpers and start no more.
class TThreadCrew {
 public:
  explicit TThreadCrew(unsigned size);
  TThreadCrew(const TThreadCrew&) = delete;
  TThreadCrew& operator=(const TThreadCrew&) = delete;

  unsigned Size() const { return size_; }

  // Runs job(t) for every t below Size() and waits for them all; then
  // rethrows the first exception that a job threw. The jobs may run on
  // fewer threads, one after another, but no two of them at once on one.
  void Run(const std::function<void(unsigned)>& job);
  // Runs work(i) for every i below count, each thread taking the next i as
  // it comes free; waits and rethrows as Run does. Once a part throws, no
  // further part begins.
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& work);
  // Runs work(i, worker) for every i below count, each thread taking the
  // next stretch of each (at least one) as it comes free: one at a time for
  // long work, many for short work, lest the threads queue at the counter.
  // worker (below Size()) is the same for every i one thread takes, and no
  // two threads at once have the same; waits and rethrows as Run does.
  void ForEachInStretches(std::size_t count, std::size_t each, const std::function<void(std::size_t, unsigned)>& work);
  // Runs work(i, worker) for every i below count, worker being the number
  // (below Size()) of the thread that runs it, and deliver(i) on the calling
  // thread for each i in order, as soon as work(i) and every delivery before
  // it are done; at most ahead parts past the next to be delivered are taken
  // at a time. Once a part or a delivery throws, no further part begins and
  // the exception is rethrown when the parts under way end.
  void ForEachInOrder(std::size_t count, std::size_t ahead, const std::function<void(std::size_t, unsigned)>& work,
                      const std::function<void(std::size_t)>& deliver);

 private:
  const unsigned size_;
};
