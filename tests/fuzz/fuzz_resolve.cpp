// Arbitrary request paths and file bytes through the request-answering code:
// nothing may crash, and what comes out must keep the promises the shell
// relies on.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "assets/content_type.hpp"
#include "fixture_assets.hpp"
#include "serve/answer.hpp"
#include "serve/resolve.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel;
  static const assets::AssetTable table = assets::fixture::embedded_asset_table();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::span<const std::uint8_t> bytes(data, size);

  // The same input as file contents under a path taken from its own tail.
  const std::string_view path = text.substr(size / 2);
  const std::string_view mime = assets::guess_mime_type(bytes, path);
  require(!mime.empty());
  if (path.ends_with(".svg")) require(mime == "image/svg+xml");
  if (auto row = assets::sniff_content(bytes)) require(row->matches(bytes));

  const std::string decoded = serve::percent_decode(text);
  require(serve::sanitize_utf8(decoded) == decoded);

  const std::string key = serve::make_asset_key(text);
  require(!key.empty() && key.find("//") == std::string::npos);
  require(key.front() == '/' || key[1] == ':');

  // The fixture holds the document, so every path resolves.
  const serve::ResolveResult resolved = serve::resolve_asset(table, text);
  require(std::holds_alternative<serve::ResolvedAsset>(resolved));

  const serve::AssetResponse response = serve::make_asset_response(
      table, "ostrel://localhost", {.uri = "ostrel://localhost" + std::string(text)});
  require(response.status == 200);
  require(response.header("Access-Control-Allow-Origin") != nullptr);
  require(response.header("Content-Security-Policy") == nullptr);
  return 0;
}
