// The body of one answer as the web view reads it: an input stream fed piece
// by piece, so that the first bytes can be read while the rest is still being
// decoded.
//
// Everything here runs on the main thread: the web view reads there, and the
// pieces decoded on workers are handed over there before they are pushed.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <functional>

#include "assets/asset_table.hpp"

namespace ostrel::platform {

// What the feeder hears of the reader. Each is optional.
struct BodyHooks {
  // After a read took bytes: how many pushed bytes are still unread.
  std::function<void(std::size_t unread)> drained;
  // The first read that handed over bytes (or the end of an empty body).
  std::function<void()> first_bytes;
  // The read that handed over the body's last bytes (or its end when empty).
  std::function<void()> last_bytes;
  // The stream is being released: nothing more will be read.
  std::function<void()> gone;
};

// A new stream (one reference, the caller's) with nothing in it yet.
[[nodiscard]] GInputStream* body_stream_new(BodyHooks hooks);

// Appends bytes to be read; with `last`, no more will come: reads return what
// is left, then the end. Ignored once the stream was ended or failed.
void body_stream_push(GInputStream* stream, assets::Bytes piece, bool last = false);

// The body cannot be completed: the next read, once what was pushed is read,
// fails with an I/O error.
void body_stream_fail(GInputStream* stream);

// Bytes pushed and not yet read.
[[nodiscard]] std::size_t body_stream_unread(GInputStream* stream);

}  // namespace ostrel::platform
