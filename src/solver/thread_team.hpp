// The solver's helper threads, and how many of them its work may use.
//
// A job of a team is a number of pieces (rows of a grid, bands of a sweep),
// numbered 0..count-1; the team's threads and the caller take them as they
// come free, and the caller returns once every piece is done. Each piece is
// done exactly once, by one thread, so what a job computes does not depend on
// the number of threads nor on who takes which piece, as long as its pieces
// may run in any order (or, handed out in order, wait for each other).
//
// A thread that finds nothing to do polls for a few microseconds, which is
// all a multigrid cycle leaves between two jobs, and then sleeps until the
// next job wakes it: on a machine busy with other programs, a waiting thread
// gives its processor back instead of taking it from them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace flowsim {

// The processors the process may run on: its affinity mask, which taskset and
// the cpusets of a container narrow; at least 1.
int usable_cpus();

// --threads N: the number of threads of the solver's work from now on, 1 to
// kMostThreads (0 returns to the default of solver_threads()).
inline constexpr int kMostThreads = 1024;
void set_solver_threads(int threads);

// How many threads the solver's work may use now, the caller's included: the
// number --threads gave, else the usable processors less those that other
// programs are running on at this moment (at least 1). Threads that meet every
// few microseconds gain nothing from a processor the system shares with
// another program: at each meeting they would wait for the one put aside.
int solver_threads();

class ThreadTeam {
 public:
  // A team of `threads` threads, the caller's included (threads - 1 helpers).
  explicit ThreadTeam(int threads);
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  int size() const { return size_; }

  // body(first, last) over the rows 0..count-1, in pieces of whole rows, on
  // up to `threads` threads of the team. Each thread takes the pieces of its
  // own share of the rows first (the same rows in every job of the same size,
  // which stay in its cache), then helps with the shares of the others, so
  // that a thread the system runs late holds up nobody.
  template <class Body>
  void rows(int count, int threads, const Body& body) {
    if (threads <= 1 || size_ <= 1 || count <= 1) {
      body(0, count);
      return;
    }
    run(count, threads, kPiecesPerThread, &call_rows<Body>, &body);
  }

  // piece(k) for every k in 0..count-1 on up to `threads` threads, handed out
  // in increasing k: a piece may wait for the one before it, which is then
  // always in the hands of a thread at work.
  template <class Piece>
  void in_order(int count, int threads, const Piece& piece) {
    if (threads <= 1 || size_ <= 1 || count <= 1) {
      for (int k = 0; k < count; ++k)
        piece(k);
      return;
    }
    run(count, threads, 0, &call_piece<Piece>, &piece);
  }

 private:
  // Pieces per thread of a job of rows: enough for the others to take over
  // the share of a late thread, few enough that a piece is many rows.
  static constexpr int kPiecesPerThread = 8;

  using Call = void (*)(const void* body, int count, int pieces, int piece);
  template <class Body>
  static void call_rows(const void* body, int count, int pieces, int piece) {
    const int first = static_cast<int>(static_cast<long long>(count) * piece / pieces);
    const int last = static_cast<int>(static_cast<long long>(count) * (piece + 1) / pieces);
    (*static_cast<const Body*>(body))(first, last);
  }
  template <class Piece>
  static void call_piece(const void* body, int, int, int piece) {
    (*static_cast<const Piece*>(body))(piece);
  }

  // One job as its threads read it. Two of them alternate: the caller writes
  // a job's fields again two jobs later, once every piece of it is done, so
  // that a thread that has claimed a piece reads the fields of its own job.
  struct Job {
    std::atomic<Call> call{nullptr};
    std::atomic<const void*> body{nullptr};
    std::atomic<int> count{0};    // rows, or pieces in order
    std::atomic<int> pieces{0};   // pieces of the job
    std::atomic<int> shares{0};   // runs of pieces: 1 in order, else one per thread
    std::atomic<int> threads{0};  // the threads that take part, the caller's included
  };
  // A share's pieces not yet taken: the job's number in the high 32 bits and
  // their count in the low ones, so that a thread claims a piece of its own
  // job or none, whatever it read of the fields of a job that is over. On a
  // cache line of its own.
  struct alignas(64) Ticket {
    std::atomic<std::uint64_t> left{0};
  };
  // Where a helper sleeps: `asleep` tells the caller that a job the helper
  // takes part in must ring its bell. A job that does not need the helper
  // leaves it asleep.
  struct alignas(64) Bed {
    std::atomic<std::uint32_t> bell{0};
    std::atomic<bool> asleep{false};
  };

  void run(int count, int threads, int pieces_per_thread, Call call, const void* body);
  void work(int id);
  // Wakes the helpers that thread `id` calls to a job of `threads` threads
  // where they sleep: the caller wakes one, each helper two more, and so on,
  // so that no thread spends long waking the others (in a virtual machine
  // each wake can take the waker some microseconds).
  void wake_helpers_of(int id, int threads);
  // Sleeps until a job after `seen` is published; returns its number.
  std::uint32_t sleep_until_after(int id, std::uint32_t seen);
  // Takes and does pieces of job `number` until none is left, from share
  // `id` on; then counts them off `remaining_`.
  void take_pieces(int id, std::uint32_t number);
  int share_begin(const Job& job, int share) const;

  const int size_;
  std::uint32_t last_number_ = 0;  // the caller's count of its jobs
  Job jobs_[2];
  std::unique_ptr<Ticket[]> tickets_;                    // one per share
  std::unique_ptr<Bed[]> beds_;                          // one per thread; the caller's unused
  alignas(64) std::atomic<std::uint32_t> published_{0};  // the number of the latest job
  alignas(64) std::atomic<int> remaining_{0};            // its pieces not yet counted off
  std::atomic<bool> stop_{false};
  std::vector<std::thread> helpers_;
};

}  // namespace flowsim
