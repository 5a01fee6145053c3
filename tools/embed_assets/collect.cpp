// Walking the web export: which files it holds, under which paths, and the
// names and links that would put something unanswerable or foreign into the
// executable.
#include <algorithm>
#include <stdexcept>

#include "embed.hpp"

namespace ostrel::embed {
namespace fs = std::filesystem;
namespace {

// Whether `inner` is `outer` or lies below it; both are canonical.
bool lies_within(const fs::path& inner, const fs::path& outer) {
  const auto [rest, unused] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return rest == outer.end();
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// (Unicode's table of well-formed byte sequences: no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t utf8_length(std::string_view text) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

bool is_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = utf8_length(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

class Walk {
 public:
  Walk(fs::path root, std::vector<fs::path>* inputs) : root_(std::move(root)), inputs_(inputs) {}

  std::vector<SourceFile> run() {
    std::error_code ec;
    real_root_ = fs::canonical(root_, ec);
    if (ec || !fs::is_directory(real_root_)) {
      throw std::runtime_error("the export folder " + root_.string() + " does not exist");
    }
    folder(real_root_, "");
    std::sort(files_.begin(), files_.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return std::move(files_);
  }

 private:
  // `real` is the folder's canonical location, `path` its path in the table.
  void folder(const fs::path& real, const std::string& path) {
    if (std::find(open_.begin(), open_.end(), real) != open_.end()) {
      throw std::runtime_error(shown(path) + " is a symbolic link to a folder that holds it");
    }
    open_.push_back(real);
    note(real);
    for (const fs::directory_entry& entry : fs::directory_iterator(real)) {
      const std::string child = path + "/" + entry.path().filename().string();
      if (entry.is_symlink()) {
        link(entry.path(), child);
      } else if (entry.is_directory()) {
        folder(entry.path(), child);
      } else if (entry.is_regular_file()) {
        file(entry.path(), child);
      }
    }
    open_.pop_back();
  }

  // A link inside the export stands for what it points to, file or folder,
  // under the link's own name; one that leads out of the export would put a
  // file of the build machine into the program, and one that leads nowhere
  // is a broken export.
  void link(const fs::path& at, const std::string& path) {
    note(at);
    std::error_code ec;
    const fs::path target = fs::canonical(at, ec);
    if (ec) {
      throw std::runtime_error(shown(path) + " is a symbolic link to " +
                               fs::read_symlink(at, ec).string() + ", which does not exist");
    }
    if (!lies_within(target, real_root_)) {
      throw std::runtime_error(shown(path) + " is a symbolic link to " + target.string() +
                               ", outside the export folder " + real_root_.string());
    }
    if (fs::is_directory(target)) {
      folder(target, path);
    } else if (fs::is_regular_file(target)) {
      file(target, path);
    }
  }

  void file(const fs::path& at, const std::string& path) {
    if (auto reason = unreachable_path(path)) {
      throw std::runtime_error(shown(path) + " " + *reason + ": no request can name it");
    }
    note(at);
    files_.push_back({path, read_file(at)});
  }

  void note(const fs::path& at) {
    if (inputs_ != nullptr) inputs_->push_back(at);
  }

  [[nodiscard]] std::string shown(const std::string& path) const {
    return path.empty() ? root_.string() : (root_ / printable_path(path).substr(1)).string();
  }

  fs::path root_;
  fs::path real_root_;
  std::vector<fs::path>* inputs_;
  std::vector<fs::path> open_;  // the folders being walked, outermost first
  std::vector<SourceFile> files_;
};

}  // namespace

std::optional<std::string> unreachable_path(std::string_view path) {
  // A request is read as UTF-8 (anything else becomes U+FFFD) and split at
  // "\" as well as "/", so no key ever equals such a path.
  if (!is_utf8(path)) return "is not valid UTF-8";
  if (path.find('\\') != std::string_view::npos) return "holds \"\\\"";
  return std::nullopt;
}

std::string printable_path(std::string_view path) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  while (!path.empty()) {
    const std::size_t n = utf8_length(path);
    const auto lead = static_cast<unsigned char>(path[0]);
    if (n > 1 || (n == 1 && lead >= 0x20 && lead != 0x7F)) {
      out.append(path.substr(0, n));
      path.remove_prefix(n);
    } else {
      out += "\\x";
      out += kDigits[lead >> 4];
      out += kDigits[lead & 15];
      path.remove_prefix(1);
    }
  }
  return out;
}

std::vector<SourceFile> collect_files(const fs::path& root, std::vector<fs::path>* inputs) {
  std::vector<SourceFile> files = Walk(root, inputs).run();
  const bool has_document = std::any_of(
      files.begin(), files.end(), [](const SourceFile& f) { return f.path == "/index.html"; });
  if (!has_document) {
    throw std::runtime_error("the export folder " + root.string() +
                             " has no index.html, the document every answer falls back to");
  }
  return files;
}

std::string depfile_text(const fs::path& target, std::span<const fs::path> inputs) {
  // Make's quoting as Ninja reads it: "$" doubled, blanks and "#" escaped. A
  // name with a line break cannot be written; its folder is listed anyway,
  // so adding or removing it is still seen.
  const auto quoted = [](const std::string& text) {
    std::string out;
    for (char ch : text) {
      if (ch == '$') {
        out += '$';
      } else if (ch == ' ' || ch == '#' || ch == '\\') {
        out += '\\';
      }
      out += ch;
    }
    return out;
  };
  std::string out = quoted(target.string()) + ":";
  for (const fs::path& input : inputs) {
    const std::string text = input.string();
    if (text.find_first_of("\n\r") != std::string::npos) continue;
    out += " \\\n  " + quoted(text);
  }
  return out + "\n";
}

}  // namespace ostrel::embed
