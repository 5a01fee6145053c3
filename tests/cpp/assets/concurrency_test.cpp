// The table is read from the shell's worker threads, several requests at
// once; every read decodes into its own buffer and shares nothing written.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "fixture_assets.hpp"
#include "serve/answer.hpp"

namespace ostrel::serve {
namespace {

constexpr std::string_view kOrigin = "ostrel://localhost";

class Collect : public Responder {
 public:
  void respond(AssetResponse response) override {
    ++calls;
    answer = std::move(response);
  }
  int calls = 0;
  AssetResponse answer;
};

TEST(Concurrency, DifferentKeysAtOnce) {
  const assets::AssetTable table = assets::fixture::embedded_asset_table();
  std::vector<std::string> paths;
  for (const assets::AssetEntry& e : table.list_assets()) paths.emplace_back(e.path);
  ASSERT_GE(paths.size(), 9u);

  std::vector<Collect> results(paths.size());
  std::barrier start(static_cast<std::ptrdiff_t>(paths.size()));
  {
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
  std::sort(buffers.begin(), buffers.end());
  EXPECT_EQ(std::adjacent_find(buffers.begin(), buffers.end()), buffers.end());
}

}  // namespace
}  // namespace ostrel::serve
