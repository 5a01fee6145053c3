// The body the web view reads: bytes pushed in pieces come out whole, a read
// that finds nothing waits for the next piece, and the hooks report the first
// and last bytes handed over. Also the bound on large answers open at once.
#include "body_stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream_gate.hpp"

namespace ostrel::platform {
namespace {

assets::Bytes bytes_of(std::string_view text) { return assets::Bytes(text.begin(), text.end()); }

// Reads `stream` to its end the way the web view does: asynchronously, 8 kB
// at a time, each read answered on the main loop.
struct Reader {
  explicit Reader(GInputStream* body) : stream(body) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  GInputStream* stream;
  std::string text;
  std::size_t reads = 0;
  bool ended = false;
  std::string error;
  std::vector<char> buffer = std::vector<char>(8192);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);

  ~Reader() { g_main_loop_unref(loop); }

  void next() {
    g_input_stream_read_async(
        stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto& self = *static_cast<Reader*>(data);
          GError* failure = nullptr;
          const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &failure);
          ++self.reads;
          if (n < 0) {
            self.error = failure->message;
            g_error_free(failure);
            g_main_loop_quit(self.loop);
            return;
          }
          if (n == 0) {
            self.ended = true;
            g_main_loop_quit(self.loop);
            return;
          }
          self.text.append(self.buffer.data(), static_cast<std::size_t>(n));
          self.next();
        },
        this);
  }

  void run() {
    next();
    g_main_loop_run(loop);
  }
};

// Pushes one piece per turn of the main loop, the last one ending the body,
// so that the reader sometimes finds bytes waiting and sometimes waits.
struct Feeder {
  GInputStream* stream;
  std::vector<std::string> pieces;
  std::size_t next = 0;

  static gboolean push_one(gpointer data) {
    auto& self = *static_cast<Feeder*>(data);
    const bool last = self.next + 1 == self.pieces.size();
    body_stream_push(self.stream, bytes_of(self.pieces[self.next++]), last);
    return last ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }
};

struct Events {
  std::vector<std::string> seen;
  std::vector<std::size_t> unread;

  BodyHooks hooks() {
    BodyHooks h;
    h.first_bytes = [this] { seen.push_back("first"); };
    h.last_bytes = [this] { seen.push_back("last"); };
    h.gone = [this] { seen.push_back("gone"); };
    h.drained = [this](std::size_t left) { unread.push_back(left); };
    return h;
  }
};

const std::vector<std::string> kDone = {"first", "last", "gone"};

TEST(BodyStream, WholeBodiesAreReadToTheirEnd) {
  for (const std::string& text : {std::string(), std::string("{}"), std::string(50000, 'j')}) {
    Events events;
    GInputStream* stream = body_stream_new(events.hooks());
    body_stream_push(stream, bytes_of(text), true);
    Reader reader(stream);
    reader.run();
    EXPECT_TRUE(reader.ended) << reader.error;
    EXPECT_EQ(reader.text, text);
    g_object_unref(stream);
    EXPECT_EQ(events.seen, kDone) << text.size();
    // Every read that took bytes reported what was left, down to nothing.
    ASSERT_EQ(events.unread.size(), (text.size() + 8191) / 8192);
    if (!text.empty()) {
      EXPECT_EQ(events.unread.back(), 0u);
    }
  }
}

TEST(BodyStream, ReadsWaitForPiecesStillToBeDecoded) {
  Events events;
  GInputStream* stream = body_stream_new(events.hooks());
  Feeder feeder{stream,
                {"[", std::string(20000, 'a'), std::string(3, 'b'), std::string(9000, 'c'), "]"}};
  std::string expected;
  for (const auto& piece : feeder.pieces) expected += piece;
  g_idle_add(Feeder::push_one, &feeder);
  Reader reader(stream);
  reader.run();
  EXPECT_TRUE(reader.ended) << reader.error;
  EXPECT_EQ(reader.text, expected);
  g_object_unref(stream);
  EXPECT_EQ(events.seen, kDone);
}

TEST(BodyStream, AFailedBodyEndsInAnErrorAfterWhatCame) {
  Events events;
  GInputStream* stream = body_stream_new(events.hooks());
  body_stream_push(stream, bytes_of("[1,2"));
  body_stream_fail(stream);
  body_stream_push(stream, bytes_of("ignored"), true);
  Reader reader(stream);
  reader.run();
  EXPECT_FALSE(reader.ended);
  EXPECT_FALSE(reader.error.empty());
  EXPECT_EQ(reader.text, "[1,2");
  g_object_unref(stream);
  // The end never came: only the first bytes and the release are reported.
  EXPECT_EQ(events.seen, (std::vector<std::string>{"first", "gone"}));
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
}  // namespace ostrel::platform
