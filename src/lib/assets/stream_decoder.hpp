// Decoding one stored stream a piece at a time, so that an answer can be
// handed on while the rest of it is still compressed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ostrel::assets {

class StreamDecoder {
 public:
  enum class Status : std::uint8_t {
    more,    // the output was filled; call again for the rest
    done,    // the stream ended cleanly with this piece
    failed,  // damaged, truncated or followed by stray bytes
  };
  struct Step {
    std::size_t written = 0;
    Status status = Status::failed;
  };

  // `stream` must outlive the decoder: it is read in place, never copied.
  explicit StreamDecoder(std::span<const std::uint8_t> stream);
  ~StreamDecoder();
  StreamDecoder(StreamDecoder&&) noexcept;
  StreamDecoder& operator=(StreamDecoder&&) noexcept;
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Decodes the next bytes into `out`, as many as fit. After `done` or
  // `failed` every further call writes nothing and repeats that status.
  Step decode_some(std::span<std::uint8_t> out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ostrel::assets
