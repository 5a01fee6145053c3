#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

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

}  // namespace

std::optional<Bytes> decode_stream(std::span<const std::uint8_t> stream) {
  DecoderPtr decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
  if (!decoder) throw std::bad_alloc();

  // Room for as many bytes as the stream has to begin with. The stored files
  // are mostly text, which shrinks about tenfold, so the first growth goes
  // straight to sixteen times the stream and later ones double: one copy of
  // what was decoded so far instead of four. The buffer is not zeroed, and
  // room that is never written costs no memory.
  Bytes out(std::max<std::size_t>(stream.size(), 64));
  std::size_t written = 0;
  const std::uint8_t* next_in = stream.data();
  std::size_t avail_in = stream.size();
  for (;;) {
    std::uint8_t* next_out = out.data() + written;
    std::size_t avail_out = out.size() - written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    written = static_cast<std::size_t>(next_out - out.data());
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // A stream followed by stray bytes is as damaged as a truncated one.
        if (avail_in != 0) return std::nullopt;
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // Only the decoded part is worth keeping when the buffer moves.
        out.resize(written);
        out.resize(std::max(written * 2, stream.size() * 16));
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the whole stream was given: truncated
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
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
  return decode_stream(entry->data);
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
