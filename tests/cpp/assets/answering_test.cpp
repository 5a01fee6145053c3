// The answering policy over time, with the tests' own sink and threads: the
// same bytes and headers as the whole answer whatever the reader does, the
// bound on decoding ahead of a slow reader, readers that leave mid-body, the
// gate on large answers decoded at once, lost tasks, and the request trace.
#include "serve/answering.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "answer_harness.hpp"
#include "serve/stream_gate.hpp"
#include "test_support.hpp"

namespace ostrel::serve {
namespace {

using assets::testing::records;
using assets::testing::SizedTable;
using testing::Received;
using testing::sink_for;

constexpr std::string_view kOrigin = "ostrel://localhost";

// The shell's threads as queues that the test empties: every interleaving of
// workers and the main thread is the test's to choose.
struct Queues {
  std::deque<Job> worker;
  std::deque<Job> main;

  [[nodiscard]] Dispatch dispatch() {
    return {[this](Job job) { worker.push_back(std::move(job)); },
            [this](Job job) { main.push_back(std::move(job)); }};
  }
  // Runs everything queued, main-thread jobs first, until nothing is left.
  void settle() {
    while (!worker.empty() || !main.empty()) {
      Job job = std::move(main.empty() ? worker.front() : main.front());
      (main.empty() ? worker : main).pop_front();
      job();
    }
  }
  // Drops the oldest worker job without running it.
  void lose_worker_job() {
    Job lost = std::move(worker.front());
    worker.pop_front();
  }
};

// Small limits, so that the test files stay small.
constexpr AnswerLimits kSmall{.stream_from = 50000,
                              .first_piece = 4096,
                              .piece = 16384,
                              .ahead = 65536,
                              .streams_at_once = 3};

const std::string& big_text() {
  static const std::string text = records(12000);  // some 300 kB
  return text;
}

SizedTable test_files() {
  std::string blank_html(70000, '\n');
  blank_html += "<html><p>late</p></html>";
  return SizedTable({{"/index.html", "<!DOCTYPE html><p>doc</p>" + std::string(99000, ' ')},
                     {"/assets/big.json", big_text()},
                     {"/assets/small.json", "[1,2]"},
                     {"/assets/late.txt", blank_html}});
}

Request request_for(std::string_view path) {
  return {.uri = std::string(kOrigin) + std::string(path)};
}

// Reads `received` to its end, `count` bytes a read, with the work that the
// reads set off run between them; then the reader lets go.
void read_to_end(Received& received, Queues& queues, std::size_t count) {
  queues.settle();
  while (!received.complete() && !received.failed && received.heads > 0) {
    received.read(count);
    queues.settle();
  }
  received.read(count);  // the read that meets the end
  received.leave();
  queues.settle();
}

TEST(Answering, SameStatusHeadersAndBytesAsTheWholeAnswer) {
  const SizedTable files = test_files();
  const assets::AssetTable table = files.table();
  const Answering answering(table, std::string(kOrigin), {}, kSmall);
  const struct {
    std::string_view path;
    bool in_pieces;
  } cases[] = {
      {"/assets/big.json", true},      {"/assets%2Fbig.json?x=1", true},
      {"/assets/late.txt", false},  // its label needs the whole file
      {"/assets/small.json", false},   {"/", false},
      {"/assets/missing.json", false},  // the document
  };
  for (const auto& c : cases) {
    for (const std::size_t read : {std::size_t{8192}, std::size_t{100000}}) {
      Queues queues;
      Received received;
      answering.answer(request_for(c.path), sink_for(received), queues.dispatch());
      read_to_end(received, queues, read);
      const AssetResponse whole = make_asset_response(table, kOrigin, request_for(c.path));
      EXPECT_EQ(received.heads, 1) << c.path;
      EXPECT_EQ(received.status, whole.status) << c.path;
      EXPECT_EQ(received.headers, whole.headers) << c.path;
      EXPECT_EQ(received.length, whole.body.size()) << c.path;
      EXPECT_TRUE(received.complete()) << c.path;
      EXPECT_EQ(received.body, std::string(whole.body.begin(), whole.body.end())) << c.path;
      EXPECT_EQ(received.pieces > 1, c.in_pieces) << c.path;
    }
  }
  EXPECT_EQ(answering.streams_open(), 0u);
}

TEST(Answering, DecodingWaitsForASlowReader) {
  const SizedTable files = test_files();
  const assets::AssetTable table = files.table();
  const Answering answering(table, std::string(kOrigin), {}, kSmall);
  Queues queues;
  Received received;
  answering.answer(request_for("/assets/big.json"), sink_for(received), queues.dispatch());
  queues.settle();
  // Nothing is read: decoding stops at the bound, and nothing more is queued.
  EXPECT_GE(received.unread.size(), kSmall.ahead);
  EXPECT_LE(received.unread.size(), kSmall.ahead + kSmall.piece);
  EXPECT_FALSE(received.ended);
  // A reader slower than a piece at a time still gets it all, and the bound
  // holds throughout.
  read_to_end(received, queues, 1000);
  EXPECT_EQ(received.body, big_text());
  EXPECT_LE(received.most_unread, kSmall.ahead + kSmall.piece);
}

TEST(Answering, AReaderThatLeavesMidBodyFreesItsTurn) {
  const SizedTable files = test_files();
  const assets::AssetTable table = files.table();
  AnswerLimits one = kSmall;
  one.streams_at_once = 1;
  const Answering answering(table, std::string(kOrigin), {}, one);
  for (const bool decode_in_flight : {false, true}) {
    Queues queues;
    Received leaving;
    Received next;
    answering.answer(request_for("/assets/big.json"), sink_for(leaving), queues.dispatch());
    answering.answer(request_for("/assets/big.json"), sink_for(next), queues.dispatch());
    queues.settle();
    EXPECT_EQ(next.heads, 0);  // waits its turn
    leaving.read(30000);
    if (decode_in_flight) {
      // The read sets off a decode; the reader goes before it comes back.
      ASSERT_FALSE(queues.worker.empty());
      leaving.leave();
      queues.settle();
    } else {
      queues.settle();
      leaving.leave();
    }
    EXPECT_EQ(leaving.pushed_after_gone, 0u);
    EXPECT_FALSE(leaving.ended);
    read_to_end(next, queues, 65536);
    EXPECT_EQ(next.body, big_text()) << decode_in_flight;
    EXPECT_EQ(answering.streams_open(), 0u);
    EXPECT_TRUE(queues.worker.empty() && queues.main.empty());
  }
}

TEST(Answering, AHundredAtOnceTakeTurnsInTheOrderTheyCame) {
  // Over a mebibyte, so that the default limits stream it.
  const std::string text = records(42000);
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  const SizedTable files({{"/index.html", "<p>doc</p>"}, {"/assets/big.json", text}});
  const assets::AssetTable table = files.table();
  const Answering answering(table, std::string(kOrigin));
  Queues queues;
  std::vector<Received> received(100);
  for (Received& r : received) {
    answering.answer(request_for("/assets/big.json"), sink_for(r), queues.dispatch());
  }
  // A small file is answered meanwhile: the gate holds only large ones.
  Received small;
  answering.answer(request_for("/index.html"), sink_for(small), queues.dispatch());
  queues.settle();
  EXPECT_TRUE(small.ended);
  EXPECT_EQ(answering.streams_open(), 16u);
  EXPECT_EQ(answering.streams_waiting(), 84u);
  std::vector<std::size_t> started;
  for (std::size_t i = 0; i < received.size(); ++i) {
    if (received[i].heads > 0) started.push_back(i);
  }
  ASSERT_EQ(started.size(), 16u);
  EXPECT_EQ(started.back(), 15u);
  // Each one read to its end lets exactly the next in line start.
  for (std::size_t i = 0; i < received.size(); ++i) {
    read_to_end(received[i], queues, 256 << 10);
    EXPECT_EQ(received[i].body.size(), text.size()) << i;
    EXPECT_TRUE(received[i].body == text) << i;
    if (i + 16 < received.size()) {
      EXPECT_EQ(received[i + 16].heads, 1) << i;
      if (i + 17 < received.size()) {
        EXPECT_EQ(received[i + 17].heads, 0) << i;
      }
    }
  }
  EXPECT_EQ(answering.streams_open(), 0u);
  EXPECT_EQ(answering.streams_waiting(), 0u);
}

TEST(Answering, ALostTaskStillEndsItsRequest) {
  const SizedTable files = test_files();
  const assets::AssetTable table = files.table();
  AnswerLimits one = kSmall;
  one.streams_at_once = 1;
  const Answering answering(table, std::string(kOrigin), {}, one);
  const std::vector<Header> failure_headers = failure_answer(kOrigin, "").headers;
  // Lost as the first task, and as the task that starts a large answer: the
  // failure answer, and the large one's turn passes on.
  for (const int tasks_before : {0, 1}) {
    Queues queues;
    Received lost;
    Received after;
    answering.answer(request_for("/assets/big.json"), sink_for(lost), queues.dispatch());
    for (int i = 0; i < tasks_before; ++i) {
      queues.worker.front()();
      queues.worker.pop_front();
      while (!queues.main.empty()) {
        Job job = std::move(queues.main.front());
        queues.main.pop_front();
        job();
      }
    }
    queues.lose_worker_job();
    answering.answer(request_for("/assets/big.json"), sink_for(after), queues.dispatch());
    read_to_end(lost, queues, 8192);
    EXPECT_EQ(lost.status, 500) << tasks_before;
    EXPECT_EQ(lost.headers, failure_headers);
    EXPECT_EQ(lost.body, "the request was not answered");
    read_to_end(after, queues, 65536);
    EXPECT_EQ(after.body, big_text()) << tasks_before;
  }
  // Lost while decoding a piece: the body fails after what came.
  Queues queues;
  Received cut;
  answering.answer(request_for("/assets/big.json"), sink_for(cut), queues.dispatch());
  queues.settle();
  cut.read(1 << 20);
  ASSERT_EQ(queues.worker.size(), 1u);
  queues.lose_worker_job();
  queues.settle();
  EXPECT_TRUE(cut.failed);
  EXPECT_EQ(cut.status, 200);
  EXPECT_EQ(big_text().substr(0, cut.body.size()), cut.body);
  cut.leave();
  EXPECT_EQ(answering.streams_open(), 0u);
}

std::vector<std::vector<std::string>> trace_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}

TEST(Answering, TheTraceHasOneLinePerAnswer) {
  const SizedTable files = test_files();
  const assets::AssetTable table = files.table();
  const auto file = std::filesystem::temp_directory_path() /
                    ("answering-trace-" + std::to_string(::getpid()) + ".tsv");
  std::filesystem::remove(file);
  const Answering answering(table, std::string(kOrigin), file.string(), kSmall);
  Queues queues;
  Received whole, streamed, left, unread;
  answering.answer(request_for("/assets/small.json?v=2"), sink_for(whole), queues.dispatch());
  read_to_end(whole, queues, 8192);
  answering.answer(request_for("/assets/big.json"), sink_for(streamed), queues.dispatch());
  read_to_end(streamed, queues, 8192);
  answering.answer(request_for("/assets/big.json"), sink_for(left), queues.dispatch());
  queues.settle();
  left.read(8192);
  left.leave();
  answering.answer(request_for("/"), sink_for(unread), queues.dispatch());
  queues.settle();
  unread.leave();
  queues.settle();

  const auto lines = trace_lines(file);
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::string> paths = {"/assets/small.json", "/assets/big.json",
                                          "/assets/big.json", "/"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 5u) << i;
    EXPECT_EQ(lines[i][0], paths[i]);
  }
  // Complete answers: four times in the order of the steps.
  for (const std::size_t i : {0u, 1u}) {
    double last = 0;
    for (std::size_t f = 1; f < 5; ++f) {
      const double t = std::stod(lines[i][f]);
      EXPECT_GE(t, last) << i << " " << f;
      last = t;
    }
  }
  EXPECT_NE(lines[2][3], "-");  // read from, then left
  EXPECT_EQ(lines[2][4], "-");
  EXPECT_EQ(lines[3][3], "-");  // never read
  EXPECT_EQ(lines[3][4], "-");
  std::filesystem::remove(file);
}

TEST(StreamGate, AdmitsUpToItsLimitThenInTheOrderOfArrival) {
  StreamGate gate(2);
  std::vector<int> started;
  for (int i = 0; i < 5; ++i) gate.admit([&started, i] { started.push_back(i); });
  EXPECT_EQ(started, (std::vector<int>{0, 1}));
  EXPECT_EQ(gate.waiting(), 3u);
  gate.release();
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
  gate.release();
  gate.release();
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(gate.open(), 2u);
  gate.release();
  gate.release();
  gate.release();  // more releases than answers change nothing
  EXPECT_EQ(gate.open(), 0u);
  gate.admit([&started] { started.push_back(5); });
  EXPECT_EQ(started.back(), 5);
}

}  // namespace
}  // namespace ostrel::serve
