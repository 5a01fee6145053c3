// A reader for compiled Windows resource files (.res) and the version block,
// so the tests can check what the executable will carry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel::config::testing_support {

struct Resource {
  std::uint16_t type = 0;  // ordinal types only; this program uses no named ones
  std::uint16_t id = 0;
  std::uint16_t language = 0;
  std::span<const std::uint8_t> data;
};

// Every resource in file order, without the empty entry that opens the file.
// Throws std::runtime_error on a malformed file or a named type or id.
std::vector<Resource> read_res_file(std::span<const std::uint8_t> file);

// One node of a version block: its key, its value (raw bytes) and whether the
// value is text, then its children.
struct VersionNode {
  std::string key;  // ASCII keys only
  bool text = false;
  std::span<const std::uint8_t> value;
  std::vector<VersionNode> children;

  std::string text_value() const;  // UTF-16 value up to its terminator, as ASCII
  const VersionNode* child(const std::string& key) const;
};
VersionNode read_version_block(std::span<const std::uint8_t> block);

}  // namespace ostrel::config::testing_support
