/*
 * Converts text between UTF-16 and UTF-8 and reads JSON for the web view fakes. Every UTF-8 byte
 * that is read passes through next_utf8, the one validating decoder, which both wide() and the
 * JSON reader's strings use; append_utf8 and append_utf16 encode a single code point. Reader is a
 * recursive-descent parser that keeps the text and one cursor, at_, which every helper moves
 * forward. Its only entry is document(), which json::parse calls and which succeeds only when the
 * whole text is consumed. quote works the other way and writes a JSON string literal.
 */
#include "fake_text.hpp"

#include <charconv>
#include <cstdint>

namespace ostrel::fakes {
namespace {

// U+FFFD. utf8() puts it in place of a lone surrogate, and wide() puts it in place of each byte
// that does not start valid UTF-8.
constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point in the shortest form its size allows. For example, U+00E9 is below 0x800
// and takes two bytes: 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Code points above the BMP become a surrogate pair. For U+1F600, c - 0x10000 = 0xF600, the high
// unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
void append_utf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

// The next code point of UTF-8 `text` at `i`, or nothing when the bytes
// there are not one.
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& i) {
  // `i` must be below text.size(), because the lead byte is read without a bounds check. The
  // continuation bytes are only read after the length check further down.
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(i);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text gives nothing. `i` is left where it was, so the
  // caller decides how far to skip.
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms of three and four bytes only show up once the code point has been decoded. For
  // example, E0 80 80 decodes to 0, which is below 0x800. Values above U+10FFFF and encoded
  // surrogates are refused as well.
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += length;
  return c;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Blanks after the value are allowed. Any other trailing byte makes the whole text fail, so "1
  // 2" gives nothing.
  std::optional<json::Value> document() {
    auto value = this->value(0);
    blanks();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Objects and arrays nested more than 200 levels deep are refused, which keeps the recursion
  // bounded. Each member or item of a container is read one level deeper than the container.
  static constexpr int kDeepest = 200;

  void blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    // substr stops at the end of the text, so a tail shorter than `w` simply fails to compare
    // equal and the cursor stays put.
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  std::optional<json::Value> value(int depth) {
    if (depth > kDeepest) return std::nullopt;
    blanks();
    if (at_ >= text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') {
      auto s = string();
      if (!s) return std::nullopt;
      return json::Value{std::move(*s)};
    }
    // Literals are matched by prefix only. After "trueX" the X is left over, and the enclosing
    // container or document() then fails on it.
    if (word("true")) return json::Value{true};
    if (word("false")) return json::Value{false};
    if (word("null")) return json::Value{nullptr};
    return number();
  }

  // Called with at_ on '{'. Duplicate keys are all kept, in the order they appear; member() finds
  // the first one.
  std::optional<json::Value> object(int depth) {
    ++at_;
    json::Object members;
    blanks();
    if (take('}')) return json::Value{std::move(members)};
    while (true) {
      blanks();
      auto key = string();
      if (!key) return std::nullopt;
      blanks();
      if (!take(':')) return std::nullopt;
      auto member = value(depth + 1);
      if (!member) return std::nullopt;
      members.emplace_back(std::move(*key), std::move(*member));
      blanks();
      if (take('}')) return json::Value{std::move(members)};
      if (!take(',')) return std::nullopt;
    }
  }

  std::optional<json::Value> array(int depth) {
    ++at_;
    json::Array items;
    blanks();
    if (take(']')) return json::Value{std::move(items)};
    while (true) {
      auto item = value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      blanks();
      if (take(']')) return json::Value{std::move(items)};
      if (!take(',')) return std::nullopt;
    }
  }

  // The JSON number grammar is checked by hand first, so from_chars only has to convert text
  // already known to be a number. A leading 0 takes no further digits, so in "01" the 1 is left
  // over and the caller fails on it.
  std::optional<json::Value> number() {
    const std::size_t start = at_;
    take('-');
    if (take('0')) {
    } else if (at_ < text_.size() && text_[at_] >= '1' && text_[at_] <= '9') {
      digits();
    } else {
      return std::nullopt;
    }
    // A fraction needs at least one digit, so "1." is refused.
    if (take('.') && !digits()) return std::nullopt;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return std::nullopt;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, number);
    // from_chars also reports an error for a value outside the range of double, such as 1e400, and
    // that gives nothing.
    if (error != std::errc() || end != text_.data() + at_) return std::nullopt;
    return json::Value{number};
  }

  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  std::optional<unsigned> hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    if (error != std::errc() || end != text_.data() + at_ + 4) return std::nullopt;
    at_ += 4;
    return value;
  }

  // Called with at_ on the opening quote. The result is UTF-8. Raw bytes below 0x20 are refused,
  // and every other unescaped byte must decode as UTF-8 before it is re-encoded into `out`.
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        const auto code = next_utf8(text_, at_);
        if (!code) return std::nullopt;
        append_utf8(out, *code);
        continue;
      }
      ++at_;
      if (at_ >= text_.size()) return std::nullopt;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return std::nullopt;
          char32_t code = *unit;
          if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (!word("\\u")) return std::nullopt;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_utf8(out, code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // The text ended before the closing quote.
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// The reserve is only a lower bound, since any unit of 0x80 or above takes more than one byte.
std::string utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Going through char16_t treats each wchar_t as one UTF-16 unit, so a value such as 0xFFFF
    // stays 0xFFFF.
    char32_t c = static_cast<char16_t>(text[i]);
    // A high surrogate followed by a low one is combined into one code point and the index moves
    // past both. Any other surrogate becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return out;
}

std::wstring wide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // When decoding fails, exactly one byte is skipped and one U+FFFD is written. A three-byte
    // sequence cut short by the end of the text therefore gives one U+FFFD for each of its bytes.
    if (const auto code = next_utf8(text, i)) {
      append_utf16(out, *code);
    } else {
      append_utf16(out, kReplacement);
      ++i;
    }
  }
  return out;
}

namespace json {

// A linear search that returns the first member with that key. It gives nullptr for a value that
// is not an object.
const Value* Value::member(std::string_view key) const {
  const Object* members = object();
  if (members == nullptr) return nullptr;
  for (const auto& [name, value] : *members) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<Value> parse(std::string_view text) { return Reader(text).document(); }

std::string quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace json
}  // namespace ostrel::fakes
