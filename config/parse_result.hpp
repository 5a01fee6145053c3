#pragma once

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ostrel::config {

// The outcome of one of the parsers used while the context is built: a value,
// or the parser's own description of what was wrong.
template <typename T>
class ParseResult {
 public:
  static ParseResult success(T value) {
    return ParseResult(std::in_place_index<0>, std::move(value));
  }
  static ParseResult failure(std::string description) {
    return ParseResult(std::in_place_index<1>, std::move(description));
  }

  bool ok() const noexcept { return state_.index() == 0; }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const std::string& error() const& { return std::get<1>(state_); }

 private:
  template <std::size_t I, typename A>
  ParseResult(std::in_place_index_t<I> tag, A&& a) : state_(tag, std::forward<A>(a)) {}
  std::variant<T, std::string> state_;
};

// Raised on the context thread when a value that the built-in constants must
// always produce could not be produced. what() reads
// "a result that had to be a success was an error: <parser's description>";
// where() names the place in the source that insisted on success.
class ContextBuildError : public std::runtime_error {
 public:
  ContextBuildError(const std::string& description, std::source_location where)
      : std::runtime_error(std::string(kPrefix) + description), where_(where) {}

  const std::source_location& where() const noexcept { return where_; }

  static constexpr std::string_view kPrefix = "a result that had to be a success was an error: ";

 private:
  std::source_location where_;
};

// Unwraps a result that cannot fail with the built-in inputs; a failure
// anyway is a defect of the program, reported through ContextBuildError.
template <typename T>
T must_succeed(ParseResult<T>&& result,
               std::source_location where = std::source_location::current()) {
  if (!result.ok()) throw ContextBuildError(result.error(), where);
  return std::move(result).value();
}

}  // namespace ostrel::config
