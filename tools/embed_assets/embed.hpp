// Build-time half of the asset store: collects the web export, compresses
// every distinct file once and writes the table as sources to be compiled in.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::embed {

using Bytes = std::vector<std::uint8_t>;

// Brotli window of every stored stream, in bits.
inline constexpr int kWindowBits = 22;

struct SourceFile {
  std::string path;  // "/" + relative path, "/" separated
  Bytes bytes;
};

// Every regular file under `root`, dot-files included, sorted by path in byte
// order. A symbolic link inside the export stands for its file or folder
// under the link's name. Throws std::runtime_error, naming the file, for a
// link that leaves `root`, leads nowhere or into a folder that holds it, for
// a name that no request can reach, and for an export without "/index.html";
// std::filesystem::filesystem_error when the tree cannot be read. Every file
// and folder read is added to `inputs` when given.
[[nodiscard]] std::vector<SourceFile> collect_files(
    const std::filesystem::path& root, std::vector<std::filesystem::path>* inputs = nullptr);

// Why no request can ever be answered with the file stored under `path`, or
// nothing when one can.
[[nodiscard]] std::optional<std::string> unreachable_path(std::string_view path);

// `path` fit for a message: control bytes and bytes that are not UTF-8
// written as "\xNN".
[[nodiscard]] std::string printable_path(std::string_view path);

// A Make-style dependency file as Ninja reads it: `target` depends on each of
// `inputs`.
[[nodiscard]] std::string depfile_text(const std::filesystem::path& target,
                                       std::span<const std::filesystem::path> inputs);

// The whole contents of a file. Throws std::runtime_error when it cannot be read.
[[nodiscard]] Bytes read_file(const std::filesystem::path& path);

// The window a Brotli stream declares, in bits; nothing for an empty or
// non-standard header.
[[nodiscard]] std::optional<int> window_bits(std::span<const std::uint8_t> stream);

// SHA-256 of `bytes`, 32 bytes.
[[nodiscard]] std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);

// "'sha256-" + standard Base64 (padded) of the digest + "'": 53 characters.
[[nodiscard]] std::string script_hash(std::span<const std::uint8_t> bytes);

// One Brotli stream with a 22-bit window at `quality`.
[[nodiscard]] Bytes compress(std::span<const std::uint8_t> bytes, int quality);

// The files grouped by contents: `stream_of[i]` is the index of file i's
// stream in `streams`; identical files share one.
struct Layout {
  std::vector<Bytes> streams;
  std::vector<std::size_t> stream_of;
};

struct CompressOptions {
  int quality = 11;
  unsigned threads = 0;  // 0: one per core
  // Streams of earlier runs, named by the contents' digest and the quality,
  // so that an unchanged export is not compressed again. Empty: no cache.
  std::filesystem::path cache_dir;
};

// Compresses each distinct file once, on a pool of threads, and checks that
// every stream decodes back to its file. Throws std::runtime_error otherwise.
[[nodiscard]] Layout compress_all(std::span<const SourceFile> files,
                                  const CompressOptions& options);

struct EmitOptions {
  std::string cpp_namespace = "ostrel::assets";       // where embedded_asset_table() goes
  std::string header = "assets/embedded_assets.hpp";  // declares it
  std::string symbol = "ostrel_embedded_streams";     // of the assembled blob
};

// The generated sources, as texts.
struct Generated {
  std::string table_cpp;
  std::string streams_asm;
  Bytes streams_bin;
};

// `bin_path` is where streams_bin will be written; the assembler includes it
// from there.
[[nodiscard]] Generated generate(std::span<const SourceFile> files, const Layout& layout,
                                 const std::filesystem::path& bin_path, const EmitOptions& options);

// Writes `contents` to `path` unless the file already holds exactly that, so
// that an unchanged table triggers no rebuild. Returns whether it wrote.
bool write_if_changed(const std::filesystem::path& path, std::span<const std::uint8_t> contents);
bool write_if_changed(const std::filesystem::path& path, std::string_view contents);

}  // namespace ostrel::embed
