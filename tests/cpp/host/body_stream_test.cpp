// The body the web view reads: bytes pushed in pieces come out whole, a read
// that finds nothing waits for the next piece, and the events report what is
// left after each read and the stream's release.
#include "body_stream.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel::platform {
namespace {

BodyBytes bytes_of(std::string_view text) {
  auto owned = std::make_shared<const std::string>(text);
  return {std::span(reinterpret_cast<const std::uint8_t*>(owned->data()), owned->size()), owned};
}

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

  ReaderEvents hooks() {
    ReaderEvents h;
    h.gone = [this] { seen.push_back("gone"); };
    h.drained = [this](std::size_t left) {
      unread.push_back(left);
      seen.push_back("read");
    };
    return h;
  }
};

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
    EXPECT_EQ(events.seen.back(), "gone") << text.size();
    // Every read that took bytes reported what was left, down to nothing,
    // and so did the one that met the end.
    const std::size_t reads = (text.size() + 8191) / 8192 + 1;
    ASSERT_EQ(events.unread.size(), reads);
    EXPECT_EQ(events.unread.back(), 0u);
    if (text.size() > 8192) {
      EXPECT_EQ(events.unread.front(), text.size() - 8192);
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
  ASSERT_FALSE(events.unread.empty());
  EXPECT_EQ(events.unread.back(), 0u);
  EXPECT_EQ(events.seen.back(), "gone");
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
  // The failed read is not reported, only the one before it and the release.
  EXPECT_EQ(events.seen, (std::vector<std::string>{"read", "gone"}));
}

}  // namespace
}  // namespace ostrel::platform
