// The loader's two entry points, as the SDK declares them. The program finds
// a run time whose version is the fakes' own, and is handed the fakes'
// environment. With a report folder, the folder's "scenario" file may make a
// creation step fail, one line a step:
//
//   environment|controller|webview  succeeds|call_fails|reports_failure|reports_null
//
// and once the program has navigated, the page is played (page_visit.hpp).
#include <objbase.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "WebView2.h"
#include "page_visit.hpp"
#include "report.hpp"
#include "webview2_fakes.hpp"

namespace ostrel::fakes::loader {
namespace {

constexpr std::wstring_view kVersion = L"120.0.2210.91";

constexpr std::array<std::pair<std::string_view, Creation>, 4> kOutcomes = {{
    {"succeeds", Creation::succeeds},
    {"call_fails", Creation::call_fails},
    {"reports_failure", Creation::reports_failure},
    {"reports_null", Creation::reports_null},
}};

std::optional<Creation> outcome_named(std::string_view name) {
  for (const auto& [text, outcome] : kOutcomes) {
    if (text == name) return outcome;
  }
  return std::nullopt;
}

// The scenario the report folder asks for; the run time's ordinary course
// without one.
Scenario scenario_of(const std::optional<std::filesystem::path>& report) {
  Scenario scenario;
  if (!report) return scenario;
  const auto text = read_whole(*report / L"scenario");
  if (!text) return scenario;
  std::string_view rest(*text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const auto outcome = outcome_named(line.substr(space + 1));
    if (!outcome) continue;
    const std::string_view step = line.substr(0, space);
    if (step == "environment") scenario.environment = *outcome;
    if (step == "controller") scenario.controller = *outcome;
    if (step == "webview") scenario.webview = *outcome;
  }
  return scenario;
}

}  // namespace
}  // namespace ostrel::fakes::loader

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR /*browserExecutableFolder*/,
                                                    LPWSTR* versionInfo) {
  if (versionInfo == nullptr) return E_POINTER;
  const std::size_t bytes = (ostrel::fakes::loader::kVersion.size() + 1) * sizeof(wchar_t);
  // The caller frees it with CoTaskMemFree, as the loader's reference says.
  auto* version = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (version == nullptr) {
    *versionInfo = nullptr;
    return E_OUTOFMEMORY;
  }
  ostrel::fakes::loader::kVersion.copy(version, ostrel::fakes::loader::kVersion.size());
  version[ostrel::fakes::loader::kVersion.size()] = L'\0';
  *versionInfo = version;
  return S_OK;
}

STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
    ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  namespace loader = ostrel::fakes::loader;
  const auto report = loader::report_folder();
  ostrel::fakes::browser().reset(loader::scenario_of(report));
  if (report) {
    // Which process to look for windows of once it has gone.
    loader::write_whole(*report / L"pid", std::to_string(GetCurrentProcessId()) + "\n");
  }
  const HRESULT started = ostrel::fakes::create_environment(
      browserExecutableFolder, userDataFolder, environmentOptions, environmentCreatedHandler);
  if (report && SUCCEEDED(started)) loader::start_page_visit(*report);
  return started;
}
