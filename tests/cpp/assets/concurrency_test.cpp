// The table is read from the shell's worker threads, several requests at
// once; every read decodes into its own buffer and shares nothing written.
// The answering policy hands its work between real worker threads and a
// main thread of the test's own.
#include <gtest/gtest.h>

#include <barrier>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "answer_harness.hpp"
#include "fixture_assets.hpp"
#include "serve/answer.hpp"
#include "serve/answering.hpp"
#include "test_support.hpp"

namespace ostrel::serve {
namespace {

// The origin requests are answered for; every URI here is built from it.
constexpr std::string_view kOrigin = "ostrel://localhost";

// Counts respond calls so each thread can be checked for exactly one answer; answer keeps the last
// one.
class Collect : public Responder {
 public:
  void respond(AssetResponse response) override {
    ++calls;
    answer = std::move(response);
  }
  int calls = 0;
  AssetResponse answer;
};

// Each listed path is requested on its own thread, and the barrier releases all threads together
// so the reads overlap.
TEST(Concurrency, DifferentKeysAtOnce) {
  const assets::AssetTable table = assets::fixture::embedded_asset_table();
  std::vector<std::string> paths;
  for (const assets::AssetEntry& e : table.list_assets()) paths.emplace_back(e.path);
  ASSERT_GE(paths.size(), 9u);

  std::vector<Collect> results(paths.size());
  // The barrier's count equals the thread count, and each thread arrives exactly once.
  std::barrier start(static_cast<std::ptrdiff_t>(paths.size()));
  {
    // The jthreads join when this block ends, so the results below are read only after every
    // thread has finished.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        answer_asset_request(table, kOrigin, {.uri = std::string(kOrigin) + paths[i]}, results[i]);
      });
    }
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(results[i].calls, 1) << paths[i];
    EXPECT_EQ(results[i].answer.status, 200) << paths[i];
    // ".html" files may be rewritten to valid UTF-8; the others pass as stored.
    if (!paths[i].ends_with(".html")) {
      EXPECT_EQ(results[i].answer.body, *table.read_asset(paths[i])) << paths[i];
    }
  }
}

// 8 threads each read the same key 25 times and write their own number into the last byte of each
// buffer. Afterwards every buffer must hold the expected bytes before that last byte and its own
// thread's number in it, and all 200 data pointers must differ.
TEST(Concurrency, OneKeyFromManyThreads) {
  const assets::AssetTable table = assets::fixture::embedded_asset_table();
  const auto expected = table.read_asset("/index.html");
  ASSERT_TRUE(expected.has_value());
  constexpr int kThreads = 8, kReads = 25;
  std::vector<std::vector<assets::Bytes>> reads(kThreads);
  std::barrier start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int r = 0; r < kReads; ++r) reads[t].push_back(*table.read_asset("/index.html"));
        // Writing into one's own buffer must not show in anyone else's.
        for (auto& b : reads[t]) b.back() = static_cast<std::uint8_t>(t);
      });
    }
  }
  std::vector<const std::uint8_t*> buffers;
  for (int t = 0; t < kThreads; ++t) {
    for (auto& b : reads[t]) {
      ASSERT_EQ(b.size(), expected->size());
      EXPECT_TRUE(std::equal(b.begin(), b.end() - 1, expected->begin()));
      EXPECT_EQ(b.back(), t);
      buffers.push_back(b.data());
    }
  }
  // After sorting, any two buffers sharing an address would sit next to each other, so
  // adjacent_find reaching the end means none are shared.
  std::sort(buffers.begin(), buffers.end());
  EXPECT_EQ(std::adjacent_find(buffers.begin(), buffers.end()), buffers.end());
}

// A few worker threads, and a main thread that is the test's own: both ends
// of every hand-over are real threads.
class Threads {
 public:
  // Each jthread passes its own stop token to work, and the destructor requests stop on it.
  explicit Threads(int workers) {
    for (int i = 0; i < workers; ++i) {
      workers_.emplace_back([this](const std::stop_token& stop) { work(stop); });
    }
  }
  ~Threads() = default;  // the workers are stopped and joined
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;

  // Worker jobs wake one waiting worker; main jobs wake no one and run only when the test calls
  // run_main.
  [[nodiscard]] Dispatch dispatch() {
    return {[this](Job job) {
              const std::lock_guard lock(mutex_);
              worker_jobs_.push_back(std::move(job));
              worker_ready_.notify_one();
            },
            [this](Job job) {
              const std::lock_guard lock(mutex_);
              main_jobs_.push_back(std::move(job));
            }};
  }

  // Runs the main-thread jobs queued so far; false when there were none.
  bool run_main() {
    // The queue is swapped out under the lock and the jobs run without it, so jobs they queue for
    // the main thread are left for the next call instead of deadlocking.
    std::deque<Job> jobs;
    {
      const std::lock_guard lock(mutex_);
      jobs.swap(main_jobs_);
    }
    for (Job& job : jobs) job();
    return !jobs.empty();
  }

 private:
  void work(const std::stop_token& stop) {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        // The wait returns false only once stop is requested and the queue is empty, so jobs
        // already queued are still taken during shutdown.
        if (!worker_ready_.wait(lock, stop, [&] { return !worker_jobs_.empty(); })) return;
        job = std::move(worker_jobs_.front());
        worker_jobs_.pop_front();
      }
      // The job runs without the lock held, so other workers and dispatch calls are not blocked.
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable_any worker_ready_;
  std::deque<Job> worker_jobs_;
  std::deque<Job> main_jobs_;
  // Declared last, so it is destroyed first: the workers are stopped and joined while the mutex,
  // condition variable and queues still exist.
  std::vector<std::jthread> workers_;
};

TEST(Concurrency, AnswersHandedBetweenWorkersAndTheMainThread) {
  const std::string big = assets::testing::records(12000);
  const assets::testing::SizedTable files(
      {{"/index.html", "<p>doc</p>"}, {"/assets/big.json", big}, {"/assets/small.json", "[1]"}});
  const assets::AssetTable table = files.table();
  // The stream limit of 4 is lower than the 16 big.json requests, so some requests must wait at
  // the gate while others stream.
  const Answering answering(table, std::string(kOrigin), {},
                            {.stream_from = 50000,
                             .first_piece = 4096,
                             .piece = 16384,
                             .ahead = 65536,
                             .streams_at_once = 4});
  std::vector<testing::Received> received(24);
  {
    Threads threads(4);
    for (std::size_t i = 0; i < received.size(); ++i) {
      // Every third request, those with i divisible by 3, asks for "/"; the rest ask for the
      // roughly 300 kB big.json.
      answering.answer({.uri = std::string(kOrigin) + (i % 3 ? "/assets/big.json" : "/")},
                       testing::sink_for(received[i]), threads.dispatch());
    }
    const auto all_read = [&] {
      return std::all_of(received.begin(), received.end(),
                         [](const testing::Received& r) { return r.gone; });
    };
    // Caps the loop at 60 seconds so a stuck hand-over fails the test instead of hanging it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!all_read() && std::chrono::steady_clock::now() < give_up) {
      const bool ran = threads.run_main();
      for (auto& r : received) {
        r.read(8192);
        // Once all bytes have arrived, one more read meets the end before the reader leaves.
        if (r.complete()) {
          r.read(8192);
          r.leave();
        }
      }
      // Yields only when no main-thread jobs ran, so the workers get the CPU while the test has
      // nothing to do.
      if (!ran) std::this_thread::yield();
    }
    // Main-thread jobs queued after the last reader left are run, so none are pending when the
    // workers are stopped at the end of the block.
    while (threads.run_main()) {
    }
  }
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].status, 200) << i;
    EXPECT_EQ(received[i].body, i % 3 ? big : "<p>doc</p>") << i;
  }
  EXPECT_EQ(answering.streams_open(), 0u);
}

}  // namespace
}  // namespace ostrel::serve
