#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ostrel::config {

// Orders text keys byte by byte as unsigned values, so a key that is a prefix
// of a longer one comes first and bytes above 0x7F sort after ASCII whatever
// the signedness of char on the build machine. Transparent, so look-ups take
// a string_view without building a std::string.
struct ByteOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    // char_traits<char> compares as unsigned char, and a shorter common
    // prefix sorts first.
    return a.compare(b) < 0;
  }
};

// Every text-keyed map of the access tables uses this ordering.
template <typename V>
using ByteOrderedMap = std::map<std::string, V, ByteOrder>;

}  // namespace ostrel::config
