// Small helpers shared by the asset tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_table.hpp"
#include "embed.hpp"

namespace ostrel::assets::testing {

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A literal's bytes, NULs included, without its terminator.
template <std::size_t N>
Bytes bytes_of(const char (&literal)[N]) {
  return Bytes(literal, literal + N - 1);
}

// `text` as one Brotli stream, the way the embedder stores files.
inline Bytes brotli(std::string_view text) {
  const embed::Bytes stream = embed::compress(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 5);
  return Bytes(stream.begin(), stream.end());
}

inline std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes read_disk_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A table over streams that the test owns; entries given in any order are
// sorted by path, as the embedder does.
class OwnedTable {
 public:
  // (path, stream) pairs, the streams already compressed (or deliberately not).
  explicit OwnedTable(std::vector<std::pair<std::string, Bytes>> files,
                      std::vector<std::string> hashes = {},
                      std::vector<std::pair<std::string, std::vector<std::string>>> documents = {})
      : files_(std::move(files)), hash_texts_(std::move(hashes)), documents_(std::move(documents)) {
    std::sort(files_.begin(), files_.end());
    for (const auto& [path, stream] : files_) entries_.push_back({path, stream});
    for (const auto& text : hash_texts_) hashes_.push_back({HashKind::script, text});
    std::sort(documents_.begin(), documents_.end());
    document_hashes_.reserve(documents_.size());
    for (const auto& [path, texts] : documents_) {
      auto& own = document_hash_rows_.emplace_back();
      for (const auto& text : texts) own.push_back({HashKind::script, text});
    }
    for (std::size_t i = 0; i < documents_.size(); ++i) {
      document_hashes_.push_back({documents_[i].first, document_hash_rows_[i]});
    }
  }
  OwnedTable(const OwnedTable&) = delete;
  OwnedTable& operator=(const OwnedTable&) = delete;

  [[nodiscard]] AssetTable table() const { return AssetTable(entries_, hashes_, document_hashes_); }

 private:
  std::vector<std::pair<std::string, Bytes>> files_;
  std::vector<std::string> hash_texts_;
  std::vector<std::pair<std::string, std::vector<std::string>>> documents_;
  std::vector<AssetEntry> entries_;
  std::vector<ScriptHash> hashes_;
  std::vector<std::vector<ScriptHash>> document_hash_rows_;
  std::vector<DocumentHashes> document_hashes_;
};

// JSON-like text of `count` records (12,000 make some 300 kB) that
// compresses well but not to nothing.
inline std::string records(std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    text += (i ? ",{\"word\":\"w" : "{\"word\":\"w") + std::to_string(i * 7919 % 100003) +
            "\",\"meaning\":\"m" + std::to_string(i) + "\"}";
  }
  return text + "]";
}

// A table whose entries carry their decoded sizes, as the embedder writes them.
class SizedTable {
 public:
  explicit SizedTable(std::vector<std::pair<std::string, std::string>> files) {
    std::sort(files.begin(), files.end());
    for (auto& [path, text] : files) {
      paths_.push_back(path);
      streams_.push_back(brotli(text));
      sizes_.push_back(text.size());
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      entries_.push_back({paths_[i], streams_[i], sizes_[i]});
    }
  }
  [[nodiscard]] AssetTable table() const { return AssetTable(entries_, {}); }

 private:
  std::vector<std::string> paths_;
  std::vector<Bytes> streams_;
  std::vector<std::size_t> sizes_;
  std::vector<AssetEntry> entries_;
};

}  // namespace ostrel::assets::testing
