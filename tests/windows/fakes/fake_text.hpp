// Text as the web view's side sees it: UTF-16 to and from UTF-8, and a strict
// JSON reader (the web view refuses a message that is not JSON, and a test
// reads the host's replies with it).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::fakes {

// UTF-8 of `text`; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::string utf8(std::wstring_view text);
// UTF-16 of valid UTF-8 (anything else becomes U+FFFD).
[[nodiscard]] std::wstring wide(std::string_view text);

namespace json {

struct Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<std::string, Value>>;

struct Value {
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> data;

  [[nodiscard]] const std::string* string() const { return std::get_if<std::string>(&data); }
  [[nodiscard]] const double* number() const { return std::get_if<double>(&data); }
  [[nodiscard]] const Object* object() const { return std::get_if<Object>(&data); }
  // The member `key` of an object, or nullptr.
  [[nodiscard]] const Value* member(std::string_view key) const;
};

// One JSON text (RFC 8259, surrounding blanks allowed), strings decoded to
// UTF-8 with every escape, \u0000 included; nothing when it is not JSON or
// escapes a lone surrogate.
[[nodiscard]] std::optional<Value> parse(std::string_view text);

// `text` (UTF-8) as a JSON string literal, quotes included.
[[nodiscard]] std::string quote(std::string_view text);

}  // namespace json
}  // namespace ostrel::fakes
