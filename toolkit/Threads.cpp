#include "toolkit/Threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

namespace {

// A job that helpers may join: Help does parts of it until none is left.
// Its fields other than the pool's count of its helpers are its own to
// guard.
class TJob {
 public:
  explicit TJob(unsigned helpers) : Wanted(helpers) {}
  virtual ~TJob() = default;
  virtual void Help(unsigned worker) = 0;

  // Guarded by the pool's lock.
  unsigned Wanted;
  unsigned Joined = 0;
  unsigned Active = 0;
};

// The process's helper threads. They live as long as the process: nothing
// joins them, so that no exit waits for one, and the pool is never
// destroyed, so that a helper never outlives what it reads.
class TPool {
 public:
  static TPool& Get() {
    static TPool* const pool = new TPool(UsableCores() - 1);
    return *pool;
  }

  // Offers the job to the helpers; the caller works on it too, then calls
  // Withdraw.
  void Offer(TJob& job) {
    if (job.Wanted == 0 || limit_ == 0) return;
    std::lock_guard lock(mutex_);
    open_.push_back(&job);
    // Started until as many are free as the job wants, within the limit.
    // A helper takes no signal sent to the process (SIGTERM, SIGINT and the
    // like): those go to the threads the program made, whose handlers
    // count on the signals they hold back.
    sigset_t all, old;
    sigfillset(&all);
    for (const int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS, SIGPIPE}) sigdelset(&all, own);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    while (idle_ < job.Wanted && started_ < limit_) {
      try {
        std::thread(&TPool::Serve, this).detach();
      } catch (...) {
        break;  // fewer helpers; the caller does the rest
      }
      ++started_;
      ++idle_;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    wake_.notify_all();
  }

  // No helper joins the job any more; waits for those that did to leave it.
  void Withdraw(TJob& job) {
    std::unique_lock lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), &job), open_.end());
    left_.wait(lock, [&] { return job.Active == 0; });
  }

 private:
  explicit TPool(unsigned limit) : limit_(limit) {}

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !open_.empty(); });
      TJob& job = *open_.front();
      const unsigned worker = ++job.Joined;
      if (job.Joined >= job.Wanted) open_.erase(open_.begin());
      ++job.Active;
      --idle_;
      lock.unlock();
      job.Help(worker);
      lock.lock();
      ++idle_;
      if (--job.Active == 0) left_.notify_all();
    }
  }

  const unsigned limit_;
  std::mutex mutex_;
  std::condition_variable wake_, left_;
  std::vector<TJob*> open_;
  unsigned started_ = 0, idle_ = 0;
};

// The first exception of a job's parts, and whether there was one.
class TFailure {
 public:
  void Catch() {
    std::lock_guard lock(mutex_);
    if (!error_) error_ = std::current_exception();
    failed_.store(true, std::memory_order_relaxed);
  }
  bool Failed() const { return failed_.load(std::memory_order_relaxed); }
  void Rethrow() {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr error_;
  std::atomic<bool> failed_{false};
};

class TEachJob : public TJob {
 public:
  TEachJob(unsigned helpers, std::size_t count, const std::function<void(std::size_t)>& work)
      : TJob(helpers), count_(count), work_(work) {}

  void Help(unsigned) override {
    for (std::size_t i; !failure_.Failed() && (i = next_++) < count_;) {
      try {
        work_(i);
      } catch (...) {
        failure_.Catch();
      }
    }
  }

  void Rethrow() { failure_.Rethrow(); }

 private:
  const std::size_t count_;
  const std::function<void(std::size_t)>& work_;
  std::atomic<std::size_t> next_{0};
  TFailure failure_;
};

class TOrderedJob : public TJob {
 public:
  TOrderedJob(unsigned helpers, std::size_t count, std::size_t ahead,
              const std::function<void(std::size_t, unsigned)>& work, const std::function<void(std::size_t)>& deliver)
      : TJob(helpers),
        count_(count),
        ahead_(std::max<std::size_t>(ahead, 1)),
        work_(work),
        deliver_(deliver),
        done_(count) {}

  void Help(unsigned worker) override {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < delivered_ + ahead_; });
      if (stop_ || next_ >= count_) return;
      Do(lock, worker);
    }
  }

  // The calling thread's part: it delivers each part in turn, and works on
  // the next one while the one to deliver is not done.
  void Deliver() {
    std::unique_lock lock(mutex_);
    while (delivered_ < count_ && !stop_) {
      if (done_[delivered_]) {
        const std::size_t i = delivered_;
        lock.unlock();
        try {
          deliver_(i);
        } catch (...) {
          failure_.Catch();
        }
        lock.lock();
        if (failure_.Failed()) stop_ = true;
        ++delivered_;
        changed_.notify_all();
      } else if (next_ < count_ && next_ < delivered_ + ahead_) {
        Do(lock, 0);
      } else {
        changed_.wait(lock);
      }
    }
    stop_ = true;
    changed_.notify_all();
  }

  void Rethrow() { failure_.Rethrow(); }

 private:
  // Takes the next part and works on it, the lock let go meanwhile.
  void Do(std::unique_lock<std::mutex>& lock, unsigned worker) {
    const std::size_t i = next_++;
    lock.unlock();
    try {
      work_(i, worker);
    } catch (...) {
      failure_.Catch();
    }
    lock.lock();
    if (failure_.Failed()) stop_ = true;
    done_[i] = true;
    changed_.notify_all();
  }

  const std::size_t count_, ahead_;
  const std::function<void(std::size_t, unsigned)>& work_;
  const std::function<void(std::size_t)>& deliver_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> done_;
  std::size_t next_ = 0, delivered_ = 0;
  bool stop_ = false;
  TFailure failure_;
};

}  // namespace

TThreadCrew::TThreadCrew(unsigned size) : size_(std::max(size, 1u)) {}

void TThreadCrew::Run(const std::function<void(unsigned)>& job) {
  ForEach(size_, [&](std::size_t t) { job(static_cast<unsigned>(t)); });
}

void TThreadCrew::ForEach(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  TEachJob job(static_cast<unsigned>(std::min<std::size_t>(size_, count) - 1), count, work);
  TPool& pool = TPool::Get();
  pool.Offer(job);
  job.Help(0);
  pool.Withdraw(job);
  job.Rethrow();
}

void TThreadCrew::ForEachInStretches(std::size_t count, std::size_t each,
                                     const std::function<void(std::size_t, unsigned)>& work) {
  each = std::max<std::size_t>(each, 1);
  std::atomic<std::size_t> next{0};
  Run([&](unsigned worker) {
    for (std::size_t from; (from = next.fetch_add(each)) < count;)
      for (std::size_t i = from; i < std::min(count, from + each); ++i) work(i, worker);
  });
}

void TThreadCrew::ForEachInOrder(std::size_t count, std::size_t ahead,
                                 const std::function<void(std::size_t, unsigned)>& work,
                                 const std::function<void(std::size_t)>& deliver) {
  if (count == 0) return;
  TOrderedJob job(static_cast<unsigned>(std::min<std::size_t>(size_, count) - 1), count, ahead, work, deliver);
  TPool& pool = TPool::Get();
  pool.Offer(job);
  job.Deliver();
  pool.Withdraw(job);
  job.Rethrow();
}
