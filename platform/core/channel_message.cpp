/*
 * Reads the JSON call the channel script posts and writes the JSON reply it waits for. A private
 * Reader walks one text with a position that only moves forward. read_script_call drives it member
 * by member through the top-level object: it keeps "seq", "object" and "cmd" and hands every other
 * value to skip_value, which checks the value's form without keeping it. json_string escapes text
 * in the other direction, and script_reply wraps the kept seq text and an answer into the reply.
 * The reader refuses a string whose bytes are not UTF-8, while json_string writes U+FFFD for each
 * such byte.
 */
#include "channel_message.hpp"

#include <cstdint>
#include <vector>

#include "text/utf8.hpp"

namespace ostrel::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// A JSON reader over one text. Nested values are walked with a stack of
// their own rather than by recursion, so no depth of nesting a page can send
// exhausts the main thread's stack.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Blanks after the last value are allowed, so a text ending in a line feed still counts as read
  // to its end.
  [[nodiscard]] bool at_end() {
    skip_blanks();
    return pos_ == text_.size();
  }

  [[nodiscard]] char peek() {
    skip_blanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // Takes `c` (after blanks) when it comes next.
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  // A string, decoded into `out` when given.
  bool string(std::string* out) {
    if (!take('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (!escape(out)) return false;
        continue;
      }
      // Raw control bytes, a line feed among them, must arrive escaped; if one appears as it is,
      // the whole string fails.
      if (static_cast<std::uint8_t>(c) < 0x20) return false;
      const std::size_t length = text::decode_utf8(text_, pos_).length;
      // A length of 0 marks bytes that are not UTF-8; the string is refused rather than repaired.
      if (length == 0) return false;
      if (out != nullptr) out->append(text_.substr(pos_, length));
      pos_ += length;
    }
    return false;
  }

  // A number, its text into `out` when given.
  bool number(std::string_view* out) {
    skip_blanks();
    const std::size_t start = pos_;
    // This follows the grammar of a JSON number: "-0.5e+3" is read whole. "01" reads only "0" and
    // leaves "1" to the caller, which then finds neither ',' nor '}' and fails.
    take_char('-');
    if (take_char('0')) {
      // No leading zeros: "0" stands alone.
    } else if (!digits()) {
      return false;
    }
    // A point needs digits after it: "1." fails, while "1.0" is read.
    if (take_char('.') && !digits()) return false;
    if (take_char('e') || take_char('E')) {
      if (!take_char('+')) take_char('-');
      if (!digits()) return false;
    }
    if (out != nullptr) *out = text_.substr(start, pos_ - start);
    return true;
  }

  // Exactly `word` ("true", "false", "null").
  bool word(std::string_view word) {
    skip_blanks();
    // substr stops at the end of the text, so a text cut short, such as "tru", compares unequal
    // instead of being read past its end.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Any one value, read for its form only.
  bool skip_value() {
    // Holding ']' or '}' for each open container tells the loop which closer to expect and whether
    // a comma brings a member name.
    std::vector<char> open;  // the closing character of each container entered
    for (;;) {
      // A value.
      const char c = peek();
      if (c == '{' || c == '[') {
        ++pos_;
        const char close = c == '{' ? '}' : ']';
        if (!take(close)) {
          open.push_back(close);
          if (close == '}' && !member_name(nullptr)) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // What follows it: more of its container, or the container's end.
      for (;;) {
        if (open.empty()) return true;
        if (take(',')) {
          if (open.back() == '}' && !member_name(nullptr)) return false;
          break;
        }
        if (!take(open.back())) return false;
        open.pop_back();
      }
    }
  }

  // A member's name and the colon after it.
  bool member_name(std::string* name) { return string(name) && take(':'); }

 private:
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool take_char(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool scalar() {
    // The first character picks the form. Anything else, a stray ',' or '}' included, goes to
    // number, which fails on it.
    switch (peek()) {
      case '"':
        return string(nullptr);
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number(nullptr);
    }
  }

  // Four hex digits after "\u".
  std::optional<std::uint32_t> hex4() {
    // Four characters must remain. pos_ moves past them only when all four are hex digits, so a
    // failure leaves it in place.
    if (text_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_ + i];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    pos_ += 4;
    return value;
  }

  // One escape, the backslash at `pos_`.
  bool escape(std::string* out) {
    ++pos_;
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_++];
    char plain = 0;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        plain = c;
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u':
        return unicode_escape(out);
      default:
        return false;
    }
    if (out != nullptr) out->push_back(plain);
    return true;
  }

  // "\uXXXX", with "u" taken: a high surrogate pairs with a low one escaped
  // right after it; any other surrogate stands alone and is replaced.
  bool unicode_escape(std::string* out) {
    const auto unit = hex4();
    if (!unit) return false;
    std::uint32_t code = *unit;
    if (code >= 0xD800 && code <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
      const std::size_t before = pos_;
      pos_ += 2;
      const auto low = hex4();
      if (!low) return false;
      if (*low >= 0xDC00 && *low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
      } else {
        pos_ = before;  // read on its own next
        code = 0xFFFD;
      }
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      // This covers a low surrogate with no high one before it, and a high one with no escape
      // after it.
      code = 0xFFFD;
    }
    if (out != nullptr) text::append_utf8(*out, code);
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<ScriptCall> read_script_call(std::string_view json, std::string frame_url) {
  Reader reader(json);
  if (!reader.take('{')) return std::nullopt;
  bool has_seq = false;
  ScriptCall call;
  if (!reader.take('}')) {
    do {
      std::string name;
      if (!reader.member_name(&name)) return std::nullopt;
      // The next character decides whether the value is read and kept or only skipped. A seq that
      // is a string, an "object" that is false, or a cmd that is a number goes through skip_value.
      const char next = reader.peek();
      if (name == "seq" && (next == '-' || (next >= '0' && next <= '9'))) {
        std::string_view text;
        if (!reader.number(&text)) return std::nullopt;
        call.seq = std::string(text);
        has_seq = true;
      } else if (name == "object" && next == 't') {
        if (!reader.word("true")) return std::nullopt;
        call.message.is_object = true;
      } else if (name == "cmd" && next == '"') {
        std::string command;
        if (!reader.string(&command)) return std::nullopt;
        call.message.command = std::move(command);
      } else {
        if (!reader.skip_value()) return std::nullopt;
        // A name whose later value is of another kind undoes the earlier one, so the last
        // occurrence wins: {"seq":1,"seq":"x"} has no seq and yields nothing.
        if (name == "seq") has_seq = false;
        if (name == "object") call.message.is_object = false;
        if (name == "cmd") call.message.command.reset();
      }
    } while (reader.take(','));
    if (!reader.take('}')) return std::nullopt;
  }
  if (!reader.at_end() || !has_seq) return std::nullopt;
  call.message.frame_url = std::move(frame_url);
  return call;
}

std::string json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[at]);
    if (c >= 0x80) {
      const std::size_t length = text::decode_utf8(text, at).length;
      // A byte that cannot be decoded becomes U+FFFD, and only that one byte is passed over, so
      // three bad bytes give three replacements.
      if (length == 0) {
        out.append(kReplacement);
        ++at;
      } else {
        out.append(text.substr(at, length));
        at += length;
      }
      continue;
    }
    ++at;
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string script_reply(std::string_view seq, std::string_view answer) {
  // seq goes in without quotes, as the number text read_script_call kept: seq "12" and answer "ok"
  // give {"seq":12,"value":"ok"}.
  std::string reply = "{\"seq\":";
  reply.append(seq).append(",\"value\":").append(json_string(answer)).push_back('}');
  return reply;
}

}  // namespace ostrel::platform
