// The body of one answer as the web view reads it: an input stream fed piece
// by piece, so that the first bytes can be read while the rest is still being
// decoded.
//
// Everything here runs on the main thread: the web view reads there, and the
// pieces decoded on workers are handed over there before they are pushed.
#pragma once

#include <gio/gio.h>

#include <cstddef>

#include "ostrel/platform/shell.hpp"

namespace ostrel::platform {

// A new stream (one reference, the caller's) with nothing in it yet; what the
// reader does is reported to `events` (`gone` when the stream is released).
[[nodiscard]] GInputStream* body_stream_new(ReaderEvents events);

// Appends bytes to be read; with `last`, no more will come: reads return what
// is left, then the end. Ignored once the stream was ended or failed.
void body_stream_push(GInputStream* stream, BodyBytes piece, bool last = false);

// The body cannot be completed: the next read, once what was pushed is read,
// fails with an I/O error.
void body_stream_fail(GInputStream* stream);

// Bytes pushed and not yet read.
[[nodiscard]] std::size_t body_stream_unread(GInputStream* stream);

}  // namespace ostrel::platform
