// One Brotli stream with the table's window: what the embedding stores, and
// what tests make streams of their own with.
#include <brotli/encode.h>

#include <stdexcept>

#include "embed.hpp"

namespace ostrel::embed {

Bytes compress(std::span<const std::uint8_t> bytes, int quality) {
  // The one-shot encoder writes an empty input as the shortest stream, which
  // declares a 16-bit window. This one declares the 22 bits of every other
  // stream: WBITS "1" "101", then ISLAST and ISLASTEMPTY set.
  if (bytes.empty()) return Bytes{0x3B};
  Bytes out(BrotliEncoderMaxCompressedSize(bytes.size()));
  std::size_t size = out.size();
  if (out.empty() || !BrotliEncoderCompress(quality, kWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
                                            bytes.data(), &size, out.data())) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

}  // namespace ostrel::embed
