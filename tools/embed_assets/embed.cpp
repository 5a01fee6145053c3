#include "embed.hpp"

#include <brotli/decode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ostrel::embed {
namespace fs = std::filesystem;
namespace {

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// True when `stream` is one complete Brotli stream that decodes to `original`.
bool round_trips(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> original) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) throw std::bad_alloc();
  Bytes out(original.size() + 1);
  const std::uint8_t* next_in = stream.data();
  std::size_t avail_in = stream.size();
  std::uint8_t* next_out = out.data();
  std::size_t avail_out = out.size();
  const auto result = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out,
                                                    &next_out, nullptr);
  const auto written = static_cast<std::size_t>(next_out - out.data());
  return result == BROTLI_DECODER_RESULT_SUCCESS && avail_in == 0 && written == original.size() &&
         std::equal(original.begin(), original.end(), out.begin());
}

// Runs `work(i)` for i in [0, count) on `threads` threads; the first
// exception thrown is rethrown after all threads have stopped.
template <typename Work>
void parallel_for(std::size_t count, unsigned threads, Work work) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr error;
  std::mutex error_mutex;
  auto worker = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        work(i);
      } catch (...) {
        const std::lock_guard lock(error_mutex);
        if (!error) error = std::current_exception();
        next = count;
      }
    }
  };
  std::vector<std::jthread> pool;
  const unsigned n = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(count)));
  for (unsigned t = 1; t < n; ++t) pool.emplace_back(worker);
  worker();
  pool.clear();  // joins
  if (error) std::rethrow_exception(error);
}

// A string literal that holds exactly `text`, whatever bytes it has.
std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out.push_back(ch);
    } else {
      // Octal escapes end after three digits, so a following digit is safe.
      static constexpr char kOctal[] = "01234567";
      out += '\\';
      out += kOctal[c >> 6];
      out += kOctal[(c >> 3) & 7];
      out += kOctal[c & 7];
    }
  }
  out += '"';
  return out;
}

// `text` fit for a // comment: no line break, no "\" that would splice lines.
std::string comment_text(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || ch == '\\') ch = '_';
  }
  return out;
}

std::string asm_string(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + '"';
}

}  // namespace

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("SHA-256 failed");
  }
  return digest;
}

std::string script_hash(std::span<const std::uint8_t> bytes) {
  const auto digest = sha256(bytes);
  // 32 bytes encode to 44 Base64 characters plus the terminator.
  std::array<unsigned char, 45> base64{};
  const int n = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest.size()));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), n) + "'";
}

std::optional<int> window_bits(std::span<const std::uint8_t> stream) {
  // RFC 7932, section 9.1: the header's first bits, least significant first.
  if (stream.empty()) return std::nullopt;
  const unsigned first = stream[0];
  if ((first & 1) == 0) return 16;
  if (const unsigned n = (first >> 1) & 7; n != 0) return 17 + static_cast<int>(n);
  const unsigned m = (first >> 4) & 7;
  if (m == 1) return std::nullopt;  // the large-window extension, not standard Brotli
  return m == 0 ? 17 : 8 + static_cast<int>(m);
}

Layout compress_all(std::span<const SourceFile> files, const CompressOptions& options) {
  // Group by digest, then by bytes, so that only truly identical files share.
  Layout layout;
  layout.stream_of.resize(files.size());
  std::vector<std::size_t> first_file;  // per stream: the file it is made from
  std::vector<std::string> digests;
  std::map<std::string, std::vector<std::size_t>> by_digest;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string digest = hex(sha256(files[i].bytes));
    std::vector<std::size_t>& same = by_digest[digest];
    auto match = std::find_if(same.begin(), same.end(), [&](std::size_t s) {
      return files[first_file[s]].bytes == files[i].bytes;
    });
    if (match != same.end()) {
      layout.stream_of[i] = *match;
      continue;
    }
    layout.stream_of[i] = first_file.size();
    same.push_back(first_file.size());
    first_file.push_back(i);
    digests.push_back(digest);
  }
  layout.streams.resize(first_file.size());

  // Largest first, so that the biggest file does not start last.
  std::vector<std::size_t> order(first_file.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return files[first_file[a]].bytes.size() > files[first_file[b]].bytes.size();
  });

  const unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
  if (!options.cache_dir.empty()) fs::create_directories(options.cache_dir);
  parallel_for(order.size(), threads, [&](std::size_t k) {
    const std::size_t s = order[k];
    const Bytes& original = files[first_file[s]].bytes;
    fs::path cached;
    if (!options.cache_dir.empty()) {
      cached = options.cache_dir / (digests[s] + "-q" + std::to_string(options.quality) + "-w" +
                                    std::to_string(kWindowBits) + ".br");
      std::error_code ec;
      if (fs::is_regular_file(cached, ec)) {
        Bytes stream = read_file(cached);
        if (window_bits(stream) == kWindowBits && round_trips(stream, original)) {
          layout.streams[s] = std::move(stream);
          return;
        }
      }
    }
    Bytes stream = compress(original, options.quality);
    if (window_bits(stream) != kWindowBits || !round_trips(stream, original)) {
      throw std::runtime_error("stream of " + files[first_file[s]].path +
                               " does not decode to it with a 22-bit window");
    }
    if (!cached.empty()) {
      // Written under a private name and renamed, so that a build running at
      // the same time never reads half a file.
      const fs::path temporary = cached.string() + ".tmp" + std::to_string(k);
      write_if_changed(temporary, stream);
      fs::rename(temporary, cached);
    }
    layout.streams[s] = std::move(stream);
  });
  return layout;
}

Generated generate(std::span<const SourceFile> files, const Layout& layout,
                   const fs::path& bin_path, const EmitOptions& options) {
  Generated out;
  std::vector<std::size_t> offsets;
  for (const Bytes& stream : layout.streams) {
    offsets.push_back(out.streams_bin.size());
    out.streams_bin.insert(out.streams_bin.end(), stream.begin(), stream.end());
  }
  const std::size_t total = out.streams_bin.size();

  std::ostringstream s;
  s << "// Generated by embed_assets; do not edit.\n"
    << "// " << files.size() << " paths over " << layout.streams.size() << " streams of " << total
    << " bytes.\n"
    << "#include <cstdint>\n#include <span>\n#include <string_view>\n\n"
    << "#include \"" << options.header << "\"\n\n";
  if (total > 0) {
    s << "extern \"C\" const std::uint8_t " << options.symbol << "[" << total << "];\n\n";
  }
  s << "namespace " << options.cpp_namespace << " {\nnamespace {\n\n";

  std::vector<std::size_t> scripts;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].path.ends_with(".js")) scripts.push_back(i);
  }
  if (!files.empty()) {
    s << "constinit const ::ostrel::assets::AssetEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::size_t stream = layout.stream_of[i];
      s << "    {std::string_view(" << cpp_literal(files[i].path) << ", " << files[i].path.size()
        << "), std::span<const std::uint8_t>(" << options.symbol << " + " << offsets[stream] << ", "
        << layout.streams[stream].size() << "), " << files[i].bytes.size() << "},\n";
    }
    s << "};\n\n";
  }
  if (!scripts.empty()) {
    s << "constinit const ::ostrel::assets::ScriptHash kScriptHashes[] = {\n";
    for (std::size_t i : scripts) {
      s << "    {::ostrel::assets::HashKind::script, " << cpp_literal(script_hash(files[i].bytes))
        << "},  // " << comment_text(files[i].path) << "\n";
    }
    s << "};\n\n";
  }
  s << "}  // namespace\n\n"
    << "::ostrel::assets::AssetTable embedded_asset_table() {\n"
    << "  return ::ostrel::assets::AssetTable(" << (files.empty() ? "{}" : "kEntries") << ", "
    << (scripts.empty() ? "{}" : "kScriptHashes") << ", {});\n}\n\n"
    << "}  // namespace " << options.cpp_namespace << "\n";
  out.table_cpp = s.str();

  std::ostringstream a;
  a << "/* Generated by embed_assets; do not edit. The Brotli streams of the asset table. */\n"
    << "#if defined(__ELF__)\n"
    << "  .section .rodata." << options.symbol << ",\"a\"\n"
    << "  .globl " << options.symbol << "\n"
    << "  .type " << options.symbol << ", @object\n"
    << "#else\n"
    << "  .section .rdata,\"dr\"\n"
    << "  .globl " << options.symbol << "\n"
    << "#endif\n"
    << "  .balign 16\n"
    << options.symbol << ":\n"
    << "  .incbin " << asm_string(fs::absolute(bin_path).generic_string()) << "\n"
    << "#if defined(__ELF__)\n"
    << "  .size " << options.symbol << ", . - " << options.symbol << "\n"
    << "  .section .note.GNU-stack,\"\",@progbits\n"
    << "#endif\n";
  out.streams_asm = a.str();
  return out;
}

bool write_if_changed(const fs::path& path, std::span<const std::uint8_t> contents) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == contents.size()) {
    const Bytes existing = read_file(path);
    if (std::equal(existing.begin(), existing.end(), contents.begin(), contents.end()))
      return false;
  }
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(contents.data()),
            static_cast<std::streamsize>(contents.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return true;
}

bool write_if_changed(const fs::path& path, std::string_view contents) {
  return write_if_changed(
      path, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
}

}  // namespace ostrel::embed
