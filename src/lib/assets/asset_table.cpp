#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "assets/stream_decoder.hpp"

namespace ostrel::assets {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using DecoderPtr = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

template <typename Row>
bool strictly_sorted_by_path(std::span<const Row> rows) {
  return std::adjacent_find(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
           return !(a.path < b.path);
         }) == rows.end();
}

template <typename Row>
const Row* find_by_path(std::span<const Row> rows, std::string_view key) {
  auto it = std::lower_bound(rows.begin(), rows.end(), key,
                             [](const Row& row, std::string_view k) { return row.path < k; });
  if (it == rows.end() || it->path != key) return nullptr;
  return &*it;
}

// One buffer of the recorded size, decoded into in one call: no pieces, no
// final copy, every page of the buffer written once. Nothing when the size
// turns out wrong, so the caller can fall back to growing.
std::optional<Bytes> decode_exact(std::span<const std::uint8_t> stream, std::size_t size,
                                  bool& damaged) {
  StreamDecoder decoder(stream);
  // Not zeroed: the decoder writes every byte it reports. One byte of spare
  // room tells a stream longer than recorded apart from one that ends exactly
  // at the end of the buffer.
  Bytes out(size + 1);
  const StreamDecoder::Step step = decoder.decode_some(out);
  if (step.status == StreamDecoder::Status::failed) {
    damaged = true;
    return std::nullopt;
  }
  if (step.status != StreamDecoder::Status::done) return std::nullopt;
  out.resize(step.written);
  return out;
}

std::optional<Bytes> decode_growing(std::span<const std::uint8_t> stream) {
  DecoderPtr decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
  if (!decoder) throw std::bad_alloc();

  // The decoded size is known only at the end, so the output is decoded into
  // pieces: the first with room for as many bytes as the stream has (kept
  // within kMinPiece..kMaxPiece), each further one twice the last, up to
  // kMaxPiece. Then the pieces are copied
  // once into a buffer of the exact size. Growing one buffer instead would
  // copy everything decoded so far at every step, or, over-reserved, take
  // fresh pages from the system on every request.
  constexpr std::size_t kMinPiece = 4096;
  constexpr std::size_t kMaxPiece = std::size_t{1} << 20;
  struct Piece {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size;
    std::size_t used = 0;
  };
  std::vector<Piece> pieces;
  std::size_t next_size = std::clamp(stream.size(), kMinPiece, kMaxPiece);
  std::size_t total = 0;

  const std::uint8_t* next_in = stream.data();
  std::size_t avail_in = stream.size();
  for (;;) {
    if (pieces.empty() || pieces.back().used == pieces.back().size) {
      pieces.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(next_size), next_size});
      next_size = std::min(next_size * 2, kMaxPiece);
    }
    Piece& piece = pieces.back();
    std::uint8_t* next_out = piece.data.get() + piece.used;
    std::size_t avail_out = piece.size - piece.used;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    const auto produced = static_cast<std::size_t>(next_out - (piece.data.get() + piece.used));
    piece.used += produced;
    total += produced;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The whole stream was given, so needing more input means it is
    // truncated; a stream followed by stray bytes is as damaged.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    break;
  }

  Bytes out(total);  // not zeroed: every byte is written below
  std::uint8_t* to = out.data();
  for (const Piece& piece : pieces) {
    to = std::copy_n(piece.data.get(), piece.used, to);
  }
  return out;
}

}  // namespace

std::optional<Bytes> decode_stream(std::span<const std::uint8_t> stream, std::size_t decoded_size) {
  if (decoded_size != kUnknownSize) {
    bool damaged = false;
    if (auto exact = decode_exact(stream, decoded_size, damaged)) return exact;
    if (damaged) return std::nullopt;
  }
  return decode_growing(stream);
}

AssetTable::AssetTable(std::span<const AssetEntry> entries,
                       std::span<const ScriptHash> script_hashes,
                       std::span<const DocumentHashes> document_hashes)
    : entries_(entries), script_hashes_(script_hashes), document_hashes_(document_hashes) {
  if (!strictly_sorted_by_path(entries_)) {
    throw std::invalid_argument("asset entries must be sorted by path, each path once");
  }
  if (!strictly_sorted_by_path(document_hashes_)) {
    throw std::invalid_argument("document hashes must be sorted by path, each path once");
  }
}

void AssetTable::setup_store(platform::Application& /*application*/) const {}

const AssetEntry* AssetTable::find(std::string_view key) const {
  return find_by_path(entries_, key);
}

std::optional<Bytes> AssetTable::read_asset(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  return decode_stream(entry->data, entry->decoded_size);
}

std::span<const AssetEntry> AssetTable::list_assets() const { return entries_; }

std::vector<ScriptHash> AssetTable::policy_hashes(std::string_view key) const {
  std::vector<ScriptHash> hashes(script_hashes_.begin(), script_hashes_.end());
  if (const DocumentHashes* own = find_by_path(document_hashes_, key)) {
    hashes.insert(hashes.end(), own->hashes.begin(), own->hashes.end());
  }
  return hashes;
}

}  // namespace ostrel::assets
