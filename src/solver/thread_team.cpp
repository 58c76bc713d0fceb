#include "solver/thread_team.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace flowsim {

namespace {

// The number --threads gave; 0 for the default.
std::atomic<int> chosen_threads{0};

// How long a thread without work polls before it sleeps: the jobs of a
// multigrid sweep follow each other within a microsecond or two, while a
// thread put to sleep takes some tens of microseconds to wake. Between the
// longer stretches that the caller works alone (the coarse grids, the
// boundary pass) the helpers sleep.
constexpr auto kPollTime = std::chrono::microseconds(5);

// A hint to the processor that this thread is polling.
inline void polling() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Polls `value` for kPollTime and returns what it holds once it no longer
// holds `old`, or `old` when the time is up.
template <class T>
T poll_for_change(const std::atomic<T>& value, T old) {
  const auto until = std::chrono::steady_clock::now() + kPollTime;
  do {
    for (int k = 0; k < 32; ++k) {
      const T now = value.load(std::memory_order_acquire);
      if (now != old)
        return now;
      polling();
    }
  } while (std::chrono::steady_clock::now() < until);
  return old;
}

// The tasks that the system is running or about to run at this moment, the
// calling thread included: the fourth field of /proc/loadavg, "running/all".
// 0 where there is no such file.
int running_tasks() {
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0)
    return 0;
  text[n] = '\0';
  const char* field = text;
  for (int k = 0; k < 3 && field != nullptr; ++k) {
    field = std::strchr(field, ' ');
    if (field != nullptr)
      ++field;
  }
  return field != nullptr ? std::atoi(field) : 0;
}

}  // namespace

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void set_solver_threads(int threads) {
  chosen_threads.store(std::clamp(threads, 0, kMostThreads), std::memory_order_relaxed);
}

int solver_threads() {
  if (const int chosen = chosen_threads.load(std::memory_order_relaxed); chosen > 0)
    return chosen;
  const int others = std::max(running_tasks() - 1, 0);
  return std::max(1, usable_cpus() - others);
}

ThreadTeam::ThreadTeam(int threads)
    : size_(std::max(threads, 1)),
      tickets_(std::make_unique<Ticket[]>(static_cast<std::size_t>(size_))),
      beds_(std::make_unique<Bed[]>(static_cast<std::size_t>(size_))) {
  helpers_.reserve(static_cast<std::size_t>(size_ - 1));
  for (int id = 1; id < size_; ++id)
    helpers_.emplace_back([this, id] { work(id); });
}

ThreadTeam::~ThreadTeam() {
  stop_.store(true, std::memory_order_seq_cst);
  published_.store(last_number_ + 1, std::memory_order_seq_cst);
  for (int id = 1; id < size_; ++id) {
    beds_[id].bell.fetch_add(1, std::memory_order_seq_cst);
    beds_[id].bell.notify_one();
  }
  for (std::thread& helper : helpers_)
    helper.join();
}

int ThreadTeam::share_begin(const Job& job, int share) const {
  const long long pieces = job.pieces.load(std::memory_order_relaxed);
  return static_cast<int>(pieces * share / job.shares.load(std::memory_order_relaxed));
}

void ThreadTeam::run(int count, int threads, int pieces_per_thread, Call call, const void* body) {
  threads = std::min(threads, size_);
  const std::uint32_t number = ++last_number_;
  Job& job = jobs_[number & 1];
  const int pieces = pieces_per_thread == 0 ? count : std::min(count, threads * pieces_per_thread);
  const int shares = pieces_per_thread == 0 ? 1 : threads;
  job.call.store(call, std::memory_order_relaxed);
  job.body.store(body, std::memory_order_relaxed);
  job.count.store(count, std::memory_order_relaxed);
  job.pieces.store(pieces, std::memory_order_relaxed);
  job.shares.store(shares, std::memory_order_relaxed);
  job.threads.store(threads, std::memory_order_relaxed);
  remaining_.store(pieces, std::memory_order_relaxed);
  for (int share = 0; share < shares; ++share)
    tickets_[share].left.store(
        std::uint64_t{number} << 32 |
            static_cast<std::uint32_t>(share_begin(job, share + 1) - share_begin(job, share)),
        std::memory_order_relaxed);
  published_.store(number, std::memory_order_seq_cst);
  wake_helpers_of(0, threads);
  take_pieces(0, number);
  for (int left = remaining_.load(std::memory_order_acquire); left != 0;) {
    if (poll_for_change(remaining_, left) == left)
      remaining_.wait(left, std::memory_order_acquire);
    left = remaining_.load(std::memory_order_acquire);
  }
}

void ThreadTeam::wake_helpers_of(int id, int threads) {
  // Either a helper about to sleep sees the new number, or this sees that
  // it sleeps: both sides store, then load, in one order of all.
  const int first = id == 0 ? 1 : 2 * id, last = id == 0 ? 1 : 2 * id + 1;
  for (int helper = first; helper <= last && helper < threads; ++helper) {
    Bed& bed = beds_[helper];
    if (bed.asleep.load(std::memory_order_seq_cst)) {
      bed.bell.fetch_add(1, std::memory_order_release);
      bed.bell.notify_one();
    }
  }
}

std::uint32_t ThreadTeam::sleep_until_after(int id, std::uint32_t seen) {
  Bed& bed = beds_[id];
  for (;;) {
    const std::uint32_t bell = bed.bell.load(std::memory_order_acquire);
    bed.asleep.store(true, std::memory_order_seq_cst);
    const std::uint32_t number = published_.load(std::memory_order_seq_cst);
    if (number == seen)
      bed.bell.wait(bell, std::memory_order_acquire);
    bed.asleep.store(false, std::memory_order_relaxed);
    if (number != seen)
      return number;
  }
}

void ThreadTeam::work(int id) {
  std::uint32_t seen = 0;
  for (;;) {
    std::uint32_t number = poll_for_change(published_, seen);
    if (number == seen)
      number = sleep_until_after(id, seen);
    seen = number;
    if (stop_.load(std::memory_order_acquire))
      return;
    // A job of fewer threads is left to the others.
    const int threads = jobs_[number & 1].threads.load(std::memory_order_relaxed);
    if (id < threads) {
      wake_helpers_of(id, threads);
      take_pieces(id, number);
    }
  }
}

void ThreadTeam::take_pieces(int id, std::uint32_t number) {
  const Job& job = jobs_[number & 1];
  // Only a claim needs to be right: the fields read before one may be those
  // of a later job when this one is over, and then no ticket carries its
  // number any more.
  const int shares = std::clamp(job.shares.load(std::memory_order_relaxed), 1, size_);
  int done = 0;
  for (int k = 0; k < shares; ++k) {
    const int share = (id + k) % shares;
    std::atomic<std::uint64_t>& left = tickets_[share].left;
    std::uint64_t ticket = left.load(std::memory_order_relaxed);
    while (ticket >> 32 == number && (ticket & 0xFFFFFFFFu) != 0) {
      if (!left.compare_exchange_weak(ticket, ticket - 1, std::memory_order_relaxed))
        continue;
      // The pieces of a share go out from its first on.
      const int piece = share_begin(job, share + 1) - static_cast<int>(ticket & 0xFFFFFFFFu);
      job.call.load(std::memory_order_relaxed)(job.body.load(std::memory_order_relaxed),
                                               job.count.load(std::memory_order_relaxed),
                                               job.pieces.load(std::memory_order_relaxed), piece);
      ++done;
      ticket = left.load(std::memory_order_relaxed);
    }
  }
  if (done > 0 && remaining_.fetch_sub(done, std::memory_order_acq_rel) == done)
    remaining_.notify_one();
}

}  // namespace flowsim
