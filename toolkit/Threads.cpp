#include "toolkit/Threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <utility>

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

TThreadCrew::TThreadCrew(unsigned size) : size_(std::max(size, 1u)) {
  for (unsigned t = 1; t < size_; ++t) threads_.emplace_back([this, t] { Serve(t); });
}

TThreadCrew::~TThreadCrew() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  start_.notify_all();
}

void TThreadCrew::Run(const std::function<void(unsigned)>& job) {
  {
    const std::lock_guard lock(mutex_);
    job_ = &job;
    pending_ = size_ - 1;
    ++round_;
  }
  start_.notify_all();
  Do(job, 0);
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
  }
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void TThreadCrew::ForEach(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  Run([&](unsigned) {
    for (std::size_t i; (i = next++) < count;) work(i);
  });
}

void TThreadCrew::Do(const std::function<void(unsigned)>& job, unsigned t) {
  try {
    job(t);
  } catch (...) {
    const std::lock_guard lock(mutex_);
    if (!error_) error_ = std::current_exception();
  }
}

void TThreadCrew::Serve(unsigned t) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(unsigned)>* job;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      job = job_;
    }
    Do(*job, t);
    {
      const std::lock_guard lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }
}
