#include "assets/stream_decoder.hpp"

#include <brotli/decode.h>

#include <new>

namespace ostrel::assets {

struct StreamDecoder::State {
  struct Deleter {
    void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
  };
  std::unique_ptr<BrotliDecoderState, Deleter> decoder{
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
  const std::uint8_t* next_in = nullptr;
  std::size_t avail_in = 0;
  Status last = Status::more;
};

StreamDecoder::StreamDecoder(std::span<const std::uint8_t> stream)
    : state_(std::make_unique<State>()) {
  if (!state_->decoder) throw std::bad_alloc();
  state_->next_in = stream.data();
  state_->avail_in = stream.size();
}

StreamDecoder::~StreamDecoder() = default;
StreamDecoder::StreamDecoder(StreamDecoder&&) noexcept = default;
StreamDecoder& StreamDecoder::operator=(StreamDecoder&&) noexcept = default;

StreamDecoder::Step StreamDecoder::decode_some(std::span<std::uint8_t> out) {
  State& s = *state_;
  if (s.last != Status::more) return {0, s.last};
  std::uint8_t* next_out = out.data();
  std::size_t avail_out = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(
      s.decoder.get(), &s.avail_in, &s.next_in, &avail_out, &next_out, nullptr);
  const auto written = static_cast<std::size_t>(next_out - out.data());
  if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    // An empty `out` makes no progress; the caller sees `more` and brings room.
    return {written, Status::more};
  }
  // The whole stream was given at once, so needing more input means it is
  // truncated; a stream followed by stray bytes is as damaged.
  s.last =
      (result == BROTLI_DECODER_RESULT_SUCCESS && s.avail_in == 0) ? Status::done : Status::failed;
  // The decoder's window is the largest thing it holds: let it go at once
  // rather than with the answer that still carries this object.
  s.decoder.reset();
  return {written, s.last};
}

}  // namespace ostrel::assets
