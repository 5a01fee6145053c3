// Decoding cost of the embedded data files: read_asset (one buffer of the
// size the table records) and the decoder that must grow its output (what a
// table without sizes gets) beside the library's one-shot decoder given a
// buffer of the exact size, on the same stored stream; and the cost of one
// path lookup.
//
//   build/bench/cpp/assets/ostrel_read_asset_bench
//
// The allocator keeps freed large blocks for the next request, so the loop
// above measures warm pages. A running program meets fresh pages instead
// (its first request, or memory returned in between); to measure those,
// fix the threshold at which large blocks come straight from the system:
//
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072
//   build/bench/cpp/assets/ostrel_read_asset_bench
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "assets/embedded_assets.hpp"

namespace {

using ostrel::assets::AssetTable;

const std::vector<std::string> kDataFiles = {"/assets/cenglishtoostrel.json",
                                             "/assets/ostreltoenglish.json",
                                             "/assets/epod.json",
                                             "/assets/englishtopwo.json",
                                             "/assets/thesaurus.json",
                                             "/assets/medical.json",
                                             "/assets/geo.json",
                                             "/assets/political.json",
                                             "/assets/zera.json"};

// A stand-in for the thesaurus, used beside the embedded data: about 13.7 MB
// of records in the data files' shape, Latin and Myanmar text from a small
// vocabulary, compressed like the embedded streams.
struct Synthetic {
  std::vector<std::uint8_t> stream;
  ostrel::assets::AssetEntry entry[1];
  AssetTable table;

  Synthetic() {
    const char* latin[] = {"river",   "water",   "mountain", "house",  "to walk",
                           "quickly", "rice",    "village",  "forest", "to speak",
                           "child",   "morning", "n.",       "v.",     "adj."};
    const char* myanmar[] = {"\u1000\u103b\u1019\u103a\u1038", "\u101b\u1031",
                             "\u1021\u102d\u1019\u103a", "\u1015\u102f\u1036",
                             "\u1000\u102d\u102f"};
    std::mt19937 rng(7);
    std::string text = "[";
    for (int i = 0; text.size() < 13'700'000; ++i) {
      auto pick = [&](auto& list) { return list[rng() % std::size(list)]; };
      text += i ? ",{" : "{";
      text += "\"word\":\"" + std::string(pick(latin)) + " " + std::to_string(rng() % 5000) + "\",";
      text += "\"meaning\":\"" + std::string(pick(latin)) + ", " + pick(latin) + "\",";
      text += "\"mm_word\":\"" + std::string(pick(myanmar)) + pick(myanmar) + "\",";
      text += "\"const\":\"" + std::string(pick(myanmar)) + " " + pick(latin) + "\"}";
    }
    text += "]";
    stream.resize(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = stream.size();
    BrotliEncoderCompress(OSTREL_EMBED_QUALITY, 22, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, stream.data());
    stream.resize(size);
    entry[0] = {"/synthetic.json", stream, text.size()};
    table = AssetTable(entry, {});
  }
};

const Synthetic& synthetic() {
  static const Synthetic s;
  return s;
}

const AssetTable& embedded() {
  static const AssetTable t = ostrel::assets::embedded_asset_table();
  return t;
}

const AssetTable& table_for(const std::string& key) {
  return key == "/synthetic.json" ? synthetic().table : embedded();
}

struct Stored {
  std::span<const std::uint8_t> stream;
  std::size_t decoded_size = 0;
};

// The stream of `key` and its decoded size, or nothing when it is not embedded.
std::optional<Stored> stored(const std::string& key) {
  const auto* entry = table_for(key).find(key);
  if (entry == nullptr) return std::nullopt;
  return Stored{entry->data, table_for(key).read_asset(key).value().size()};
}

// The reference: one call, output buffer of the exact size, not zeroed.
bool reference_decode(const Stored& s) {
  auto out = std::make_unique_for_overwrite<std::uint8_t[]>(s.decoded_size);
  std::size_t size = s.decoded_size;
  const bool ok = BrotliDecoderDecompress(s.stream.size(), s.stream.data(), &size, out.get()) ==
                  BROTLI_DECODER_RESULT_SUCCESS;
  benchmark::DoNotOptimize(out.get());
  return ok && size == s.decoded_size;
}

void set_counters(benchmark::State& state, std::size_t stored_bytes, std::size_t decoded_bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decoded_bytes));
  state.counters["stored_MB"] = static_cast<double>(stored_bytes) / 1e6;
  state.counters["decoded_MB"] = static_cast<double>(decoded_bytes) / 1e6;
}

void BM_ReadAsset(benchmark::State& state, const std::string& key) {
  const auto s = stored(key);
  if (!s) return state.SkipWithError((key + " is not embedded").c_str());
  for (auto _ : state) {
    auto bytes = table_for(key).read_asset(key);
    benchmark::DoNotOptimize(bytes->data());
  }
  set_counters(state, s->stream.size(), s->decoded_size);
}

void BM_GrowingDecode(benchmark::State& state, const std::string& key) {
  const auto s = stored(key);
  if (!s) return state.SkipWithError((key + " is not embedded").c_str());
  for (auto _ : state) {
    auto bytes = ostrel::assets::decode_stream(s->stream);
    benchmark::DoNotOptimize(bytes->data());
  }
  set_counters(state, s->stream.size(), s->decoded_size);
}

void BM_ReferenceDecode(benchmark::State& state, const std::string& key) {
  const auto s = stored(key);
  if (!s) return state.SkipWithError((key + " is not embedded").c_str());
  for (auto _ : state) {
    if (!reference_decode(*s)) return state.SkipWithError("reference decode failed");
  }
  set_counters(state, s->stream.size(), s->decoded_size);
}

// The page's start: all nine data files requested together, each decoded on
// a thread of its own.
template <bool kReference>
void BM_NineAtOnce(benchmark::State& state) {
  std::vector<Stored> files;
  for (const std::string& key : kDataFiles) {
    if (auto s = stored(key)) files.push_back(*s);
  }
  if (files.empty()) return state.SkipWithError("no data files are embedded");
  std::size_t stored_bytes = 0, decoded_bytes = 0;
  for (const Stored& s : files) stored_bytes += s.stream.size(), decoded_bytes += s.decoded_size;
  for (auto _ : state) {
    std::vector<std::jthread> pool;
    for (std::size_t i = 0; i < files.size(); ++i) {
      pool.emplace_back([&, i] {
        if constexpr (kReference) {
          reference_decode(files[i]);
        } else {
          auto bytes = embedded().read_asset(kDataFiles[i]);
          benchmark::DoNotOptimize(bytes->data());
        }
      });
    }
  }
  set_counters(state, stored_bytes, decoded_bytes);
  state.counters["files"] = static_cast<double>(files.size());
}

// One lookup, cycling through every stored path and a few that miss.
void BM_Lookup(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const auto& entry : embedded().list_assets()) keys.emplace_back(entry.path);
  keys.insert(keys.end(), {"/assets/missing.json", "/Index.html", "/zzz"});
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(embedded().find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
  state.counters["paths"] = static_cast<double>(embedded().list_assets().size());
}

void register_all() {
  for (const std::string key : {"/assets/thesaurus.json", "/synthetic.json", "/index.html"}) {
    benchmark::RegisterBenchmark(("ReadAsset" + key).c_str(), BM_ReadAsset, key)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("GrowingDecode" + key).c_str(), BM_GrowingDecode, key)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ReferenceDecode" + key).c_str(), BM_ReferenceDecode, key)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("ReadAsset/nine data files at once", BM_NineAtOnce<false>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ReferenceDecode/nine data files at once", BM_NineAtOnce<true>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Lookup/one path", BM_Lookup);
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
