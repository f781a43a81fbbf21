// Threads for work that is cut into parts: how many cores the process may
// use, and a crew of threads that runs one job at a time on all of them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The cores this process may run on (at least 1).
unsigned UsableCores();

// A few threads that run one job at a time, each with its own number; the
// calling thread is number 0. A crew made once serves every job of a piece
// of work, so that each job costs no thread starts.
class TThreadCrew {
 public:
  explicit TThreadCrew(unsigned size);
  ~TThreadCrew();
  TThreadCrew(const TThreadCrew&) = delete;
  TThreadCrew& operator=(const TThreadCrew&) = delete;

  unsigned Size() const { return size_; }

  // Runs job(t) for every t below Size() and waits for them all; then
  // rethrows the first exception that a job threw.
  void Run(const std::function<void(unsigned)>& job);
  // Runs work(i) for every i below count, each thread taking the next i as
  // it comes free; waits and rethrows as Run does.
  void ForEach(std::size_t count, const std::function<void(std::size_t)>& work);

 private:
  const unsigned size_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(unsigned)>* job_ = nullptr;
  unsigned pending_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::jthread> threads_;  // last, so that they end before the rest goes

  void Do(const std::function<void(unsigned)>& job, unsigned t);
  void Serve(unsigned t);
};
