#include "body_stream.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

namespace ostrel::platform {
namespace {

enum class End : std::uint8_t { open, ended, failed };

// A read that found nothing to take yet; answered when bytes or the end come.
struct PendingRead {
  GTask* task = nullptr;  // holds a reference until it is answered
  void* buffer = nullptr;
  std::size_t count = 0;
};

struct Feed {
  ReaderEvents events;
  std::deque<BodyBytes> pieces;
  std::size_t front_offset = 0;  // bytes of pieces.front() already read
  std::size_t unread = 0;
  End end = End::open;
  PendingRead pending;

  [[nodiscard]] bool can_answer() const { return unread > 0 || end != End::open; }

  // Takes up to `count` bytes, or reports the end (0) or the failure (-1).
  gssize take(void* buffer, std::size_t count, GError** error) {
    if (unread == 0 && end == End::failed) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the body could not be decoded");
      return -1;
    }
    auto* to = static_cast<std::uint8_t*>(buffer);
    std::size_t taken = 0;
    while (taken < count && !pieces.empty()) {
      const std::span<const std::uint8_t> piece = pieces.front().bytes;
      const std::size_t n = std::min(count - taken, piece.size() - front_offset);
      std::memcpy(to + taken, piece.data() + front_offset, n);
      taken += n;
      front_offset += n;
      if (front_offset == piece.size()) {
        pieces.pop_front();
        front_offset = 0;
      }
    }
    unread -= taken;
    // A read that took nothing met the end; failures do not get here.
    if (events.drained) events.drained(unread);
    return static_cast<gssize>(taken);
  }

  // Answers a waiting read if there is now something to answer it with.
  void answer_pending() {
    if (pending.task == nullptr || !can_answer()) return;
    PendingRead read = std::exchange(pending, {});
    GError* error = nullptr;
    const gssize n = take(read.buffer, read.count, &error);
    if (n < 0) {
      g_task_return_error(read.task, error);
    } else {
      g_task_return_int(read.task, n);
    }
    g_object_unref(read.task);
  }
};

}  // namespace
}  // namespace ostrel::platform

extern "C" {

struct OstrelBodyStream {
  GInputStream parent;
  ostrel::platform::Feed* feed;
};

struct OstrelBodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(OstrelBodyStream, ostrel_body_stream, G_TYPE_INPUT_STREAM)

}  // extern "C"

namespace ostrel::platform {
namespace {

Feed& feed_of(gpointer stream) {
  return *G_TYPE_CHECK_INSTANCE_CAST(stream, ostrel_body_stream_get_type(), OstrelBodyStream)->feed;
}

// A blocking read would stall the main thread, so one that finds nothing
// says so instead; the web view reads asynchronously.
gssize read_now(GInputStream* stream, void* buffer, gsize count, GCancellable* /*cancellable*/,
                GError** error) {
  Feed& feed = feed_of(stream);
  if (!feed.can_answer()) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "no bytes decoded yet");
    return -1;
  }
  return feed.take(buffer, count, error);
}

void read_later(GInputStream* stream, void* buffer, gsize count, int priority,
                GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  Feed& feed = feed_of(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_priority(task, priority);
  if (feed.pending.task != nullptr) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_PENDING, "a read is already waiting");
    g_object_unref(task);
    return;
  }
  // A cancelled read is answered with the cancellation when its bytes come,
  // which they do shortly: a waiting reader means a decoder is at work.
  feed.pending = {task, buffer, count};
  feed.answer_pending();
}

gssize read_finish(GInputStream* /*stream*/, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean close_now(GInputStream* /*stream*/, GCancellable* /*cancellable*/, GError** /*error*/) {
  return TRUE;
}

// Closing frees nothing that could wait, so it completes here rather than on
// a thread of GLib's own.
void close_later(GInputStream* stream, int priority, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_priority(task, priority);
  g_task_return_boolean(task, TRUE);
  g_object_unref(task);
}

gboolean close_finish(GInputStream* /*stream*/, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void finalize(GObject* object) {
  auto* self = G_TYPE_CHECK_INSTANCE_CAST(object, ostrel_body_stream_get_type(), OstrelBodyStream);
  std::unique_ptr<Feed> feed(std::exchange(self->feed, nullptr));
  if (feed->events.gone) feed->events.gone();
  G_OBJECT_CLASS(ostrel_body_stream_parent_class)->finalize(object);
}

}  // namespace

GInputStream* body_stream_new(ReaderEvents events) {
  auto* stream =
      static_cast<OstrelBodyStream*>(g_object_new(ostrel_body_stream_get_type(), nullptr));
  stream->feed->events = std::move(events);
  return G_INPUT_STREAM(stream);
}

void body_stream_push(GInputStream* stream, BodyBytes piece, bool last) {
  Feed& feed = feed_of(stream);
  if (feed.end != End::open) return;
  if (!piece.bytes.empty()) {
    feed.unread += piece.bytes.size();
    feed.pieces.push_back(std::move(piece));
  }
  if (last) feed.end = End::ended;
  feed.answer_pending();
}

void body_stream_fail(GInputStream* stream) {
  Feed& feed = feed_of(stream);
  if (feed.end != End::open) return;
  feed.end = End::failed;
  feed.answer_pending();
}

std::size_t body_stream_unread(GInputStream* stream) { return feed_of(stream).unread; }

}  // namespace ostrel::platform

extern "C" {

static void ostrel_body_stream_init(OstrelBodyStream* self) {
  self->feed = std::make_unique<ostrel::platform::Feed>().release();
}

static void ostrel_body_stream_class_init(OstrelBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ostrel::platform::finalize;
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = ostrel::platform::read_now;
  input->read_async = ostrel::platform::read_later;
  input->read_finish = ostrel::platform::read_finish;
  input->close_fn = ostrel::platform::close_now;
  input->close_async = ostrel::platform::close_later;
  input->close_finish = ostrel::platform::close_finish;
}

}  // extern "C"
