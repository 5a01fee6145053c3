// The table of the web application's files, kept Brotli-compressed in constant
// data of the executable, and the interface through which the rest of the host
// reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::platform {
// The shell's application object. The store is handed it once at set-up and
// has no use for it, so it is only ever named here.
class Application;
}  // namespace ostrel::platform

namespace ostrel::assets {

// Hands out storage without value-initialising it: a buffer that is about to
// be overwritten by the decoder need not be zeroed first. Everything else is
// std::allocator's.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A decoded file: a fresh buffer owned by whoever asked for it. Growing it
// with resize() leaves the new bytes unset, to be written at once.
using Bytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// An entry whose decoded size the table does not record.
inline constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

// One stored file. Both views point into constant data; identical files point
// at the same stream.
struct AssetEntry {
  std::string_view path;               // "/" + path relative to the export, "/" separated
  std::span<const std::uint8_t> data;  // one complete Brotli stream
  // What the stream decodes to, as the build found when it checked the
  // stream; lets a reader fill one buffer of the right size.
  std::size_t decoded_size = kUnknownSize;
};

enum class HashKind : std::uint8_t { script, style };

// A content-security-policy hash source: "'sha256-" + Base64 digest + "'".
struct ScriptHash {
  HashKind kind = HashKind::script;
  std::string_view text;
};

// Hashes that belong to one HTML document only.
struct DocumentHashes {
  std::string_view path;
  std::span<const ScriptHash> hashes;
};

// The read-only store as the application context holds it.
class AssetStore {
 public:
  virtual ~AssetStore() = default;

  // Called once after the windows exist; the store keeps no state, so there is
  // nothing to set up.
  virtual void setup_store(platform::Application& application) const = 0;

  // The decoded bytes of the entry whose path equals `key` exactly, in a new
  // buffer; nothing when no path is equal or the stream does not decode.
  [[nodiscard]] virtual std::optional<Bytes> read_asset(std::string_view key) const = 0;

  // Every entry in table order, its bytes still compressed.
  [[nodiscard]] virtual std::span<const AssetEntry> list_assets() const = 0;

  // All script hashes, then those of the document `key` if it has any.
  [[nodiscard]] virtual std::vector<ScriptHash> policy_hashes(std::string_view key) const = 0;

  // The entry whose path equals `key` byte for byte, or nullptr: for a reader
  // that decodes the stream itself, a piece at a time.
  [[nodiscard]] virtual const AssetEntry* find(std::string_view key) const = 0;

 protected:
  AssetStore() = default;
  AssetStore(const AssetStore&) = default;
  AssetStore& operator=(const AssetStore&) = default;
};

// The one implementation: views over constant data, so copying or moving it
// copies a few pointers and nothing is ever freed.
//
// The lookup is a table sorted by path in byte order and searched by halving:
// with the export's few dozen paths a lookup is about six comparisons of short
// texts, and a table built from fixtures needs nothing but the sort.
class AssetTable final : public AssetStore {
 public:
  AssetTable() = default;

  // `entries` must be sorted by path in byte order with no path twice, and so
  // must `document_hashes`; throws std::invalid_argument otherwise.
  AssetTable(std::span<const AssetEntry> entries, std::span<const ScriptHash> script_hashes,
             std::span<const DocumentHashes> document_hashes = {});

  AssetTable(const AssetTable&) = default;
  AssetTable& operator=(const AssetTable&) = default;
  AssetTable(AssetTable&&) noexcept = default;
  AssetTable& operator=(AssetTable&&) noexcept = default;
  ~AssetTable() override = default;

  void setup_store(platform::Application& application) const override;
  [[nodiscard]] std::optional<Bytes> read_asset(std::string_view key) const override;
  [[nodiscard]] std::span<const AssetEntry> list_assets() const override;
  [[nodiscard]] std::vector<ScriptHash> policy_hashes(std::string_view key) const override;
  [[nodiscard]] const AssetEntry* find(std::string_view key) const override;

 private:
  std::span<const AssetEntry> entries_;
  std::span<const ScriptHash> script_hashes_;
  std::span<const DocumentHashes> document_hashes_;
};

// Decodes one complete Brotli stream into a new buffer, or nothing when the
// stream is damaged, truncated or followed by stray bytes. With the decoded
// size known, the output is decoded straight into one buffer of that size; a
// wrong size costs time, never the result.
[[nodiscard]] std::optional<Bytes> decode_stream(std::span<const std::uint8_t> stream,
                                                 std::size_t decoded_size = kUnknownSize);

}  // namespace ostrel::assets
