/*
 * Parses a compiled resource file into typed entries, and a version block into a tree of nodes;
 * both are views into the caller's buffer. read_res_file walks fixed-layout headers, with each
 * entry padded to four bytes, and reads only ordinal types and ids. read_version_block recurses
 * through length-prefixed nodes. Offsets are checked with need or an explicit bound before they
 * are read, and malformed input throws std::runtime_error. The returned spans point into the
 * input, so the input must outlive the results.
 */
#include "res_file.hpp"

#include <stdexcept>

#include "test_files.hpp"

namespace ostrel::config::testing_support {
namespace {

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

void need(std::span<const std::uint8_t> b, std::size_t end) {
  if (end > b.size()) throw std::runtime_error("resource data cut short");
}

std::uint16_t ordinal(std::span<const std::uint8_t> b, std::size_t& at) {
  need(b, at + 4);
  // An ordinal is 0xFFFF followed by a 16-bit number; any other start means a name, which this
  // reader refuses.
  if (le16(b, at) != 0xFFFF) throw std::runtime_error("named resource type or id");
  const std::uint16_t value = le16(b, at + 2);
  at += 4;
  return value;
}

// A UTF-16 key of ASCII characters, up to and past its terminator.
std::string utf16_key(std::span<const std::uint8_t> b, std::size_t& at, std::size_t end) {
  std::string out;
  while (true) {
    // The bound is the node's end, so a key cannot run into the next node.
    if (at + 2 > end) throw std::runtime_error("unterminated key");
    const std::uint16_t c = le16(b, at);
    at += 2;
    if (c == 0) return out;
    out.push_back(static_cast<char>(c));
  }
}

VersionNode read_node(std::span<const std::uint8_t> b, std::size_t start) {
  need(b, start + 6);
  const std::size_t length = le16(b, start);
  const std::size_t value_length = le16(b, start + 2);
  const std::uint16_t type = le16(b, start + 4);
  const std::size_t end = start + length;
  need(b, end);

  VersionNode node;
  // Type 1 marks a text value, whose length counts UTF-16 characters rather than bytes.
  node.text = type == 1;
  std::size_t at = start + 6;
  node.key = utf16_key(b, at, end);
  at = align4(at);
  // A text value of length 6 covers 12 bytes, while a binary value of length 52 covers 52.
  const std::size_t value_bytes = node.text ? value_length * 2 : value_length;
  if (at + value_bytes > end) throw std::runtime_error("version value cut short");
  node.value = b.subspan(at, value_bytes);
  at = align4(at + value_bytes);
  while (at < end) {
    node.children.push_back(read_node(b, at));
    // Each child's first field is its own length; the next child starts after it, padded to four
    // bytes.
    at = align4(at + le16(b, at));
  }
  return node;
}

}  // namespace

std::vector<Resource> read_res_file(std::span<const std::uint8_t> file) {
  std::vector<Resource> out;
  std::size_t at = 0;
  bool first = true;
  while (at < file.size()) {
    need(file, at + 8);
    const std::size_t data_size = le32(file, at);
    const std::size_t header_size = le32(file, at + 4);
    std::size_t p = at + 8;
    Resource resource;
    resource.type = ordinal(file, p);
    resource.id = ordinal(file, p);
    p = align4(p);
    // The 16 bytes after the name hold the data version, memory flags, language and two more
    // fields, with the language at offset 6.
    need(file, p + 16);
    resource.language = le16(file, p + 6);
    need(file, at + header_size + data_size);
    resource.data = file.subspan(at + header_size, data_size);
    // The empty entry that opens the file has type 0 and no data, and it is dropped only when it
    // comes first.
    if (!(first && data_size == 0 && resource.type == 0)) out.push_back(resource);
    first = false;
    // Entries are padded to four bytes, so after an entry with a 32-byte header and 5 data bytes,
    // the next one starts at 40.
    at = align4(at + header_size + data_size);
  }
  return out;
}

VersionNode read_version_block(std::span<const std::uint8_t> block) { return read_node(block, 0); }

std::string VersionNode::text_value() const {
  std::string out;
  // Reads whole 16-bit units: a trailing odd byte is ignored, and the first zero ends the text.
  for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
    const std::uint16_t c = le16(value, i);
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Returns the first child with the given key, or nullptr when none matches.
const VersionNode* VersionNode::child(const std::string& wanted) const {
  for (const auto& c : children) {
    if (c.key == wanted) return &c;
  }
  return nullptr;
}

}  // namespace ostrel::config::testing_support
