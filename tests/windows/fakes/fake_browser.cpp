/*
 * Stands in for the WebView2 loader and browser, with one Browser instance reached through
 * browser() holding the Scenario, the records and the posted callbacks. create_environment records
 * each call and then does what the Scenario set by reset() says: it fails, reports a failure or
 * null, or completes with a FakeEnvironment. deliver() runs such callbacks at once or posts them
 * to a message-only window made on the first deferred delivery, so they run when that thread
 * pumps. Per-kind live counts and mutex-guarded lists of calls, unimplemented methods and
 * off-thread releases let tests check the outcome. Resource reads an answer back through the COM
 * interfaces, and StreamReader drains a stream on its own thread.
 */
#include <objbase.h>

#include <array>
#include <atomic>
#include <chrono>

#include "fake_objects.hpp"
#include "webview2_fakes.hpp"

namespace ostrel::fakes {
namespace {

// Indexed by the Kind value, so the names must stay in Kind's order; the array's size comes from
// Kind::count.
constexpr std::array<std::string_view, static_cast<std::size_t>(Kind::count)> kKindNames = {
    "environment",     "controller",         "webview",       "settings",
    "frame",           "frame_created_args", "resource_args", "resource_request",
    "request_headers", "header_iterator",    "response",      "response_headers",
    "deferral",        "message_args",
};

// One counter per Kind, changed by count_live from any thread, which is why each is atomic.
std::array<std::atomic<long>, static_cast<std::size_t>(Kind::count)> g_live{};

// The message that runs one posted callback on the web view's thread.
constexpr UINT kRunPosted = WM_APP + 0x2b7;
constexpr wchar_t kWindowClass[] = L"OstrelFakeWebView2Loop";

// deliver posts one kRunPosted message per task, so each message runs exactly one queued callback,
// oldest first.
LRESULT CALLBACK loop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunPosted) {
    browser().run_posted();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The module these fakes are linked into (an executable or a DLL).
HINSTANCE own_module() {
  HMODULE module = nullptr;
  // FROM_ADDRESS finds the module holding loop_procedure, and UNCHANGED_REFCOUNT leaves its
  // reference count alone so nothing needs freeing; on failure module stays nullptr.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&loop_procedure), &module);
  return module;
}

// Keeps a null pointer apart from an empty string in the recorded environment call.
std::optional<std::wstring> text_or_none(PCWSTR text) {
  if (text == nullptr) return std::nullopt;
  return std::wstring(text);
}

}  // namespace

std::string_view kind_name(Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

long live(Kind kind) { return g_live[static_cast<std::size_t>(kind)].load(); }

// Lists only kinds with objects still alive, as name and count joined by commas, for example
// "webview 1, frame 2"; an empty string means none are left.
std::string live_report() {
  std::string report;
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    const long count = g_live[i].load();
    if (count == 0) continue;
    if (!report.empty()) report += ", ";
    report += std::string(kKindNames[i]) + " " + std::to_string(count);
  }
  return report;
}

namespace detail {

void count_live(Kind kind, long change) { g_live[static_cast<std::size_t>(kind)] += change; }

void note_destroyed(Kind kind) {
  // ui_thread is zero until create_environment has run since the last reset, and then no thread is
  // reported.
  const DWORD ui = browser().ui_thread();
  if (ui != 0 && GetCurrentThreadId() != ui) {
    browser().note_off_thread("final release of a " + std::string(kind_name(kind)));
  }
}

// Records the method's name so tests can list it, and answers E_NOTIMPL.
HRESULT unimplemented(const char* method) {
  browser().note_unimplemented(method);
  return E_NOTIMPL;
}

}  // namespace detail

// '?' takes any one character and '*' any run; on a mismatch after a star, the star takes one more
// character and matching resumes. For "a*c" against "abc": 'a' matches, '*' marks resume 1, 'c'
// fails on 'b', the star takes 'b', and 'c' matches.
bool filter_matches(std::wstring_view pattern, std::wstring_view uri) {
  // Greedy match with one point to come back to, for each star.
  std::size_t p = 0, u = 0, star = std::wstring_view::npos, resume = 0;
  while (u < uri.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == uri[u])) {
      ++p;
      ++u;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = u;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      u = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // Trailing stars match nothing and the pattern must be used up, so an empty pattern matches only
  // an empty URI.
  return p == pattern.size();
}

// -------------------------------------------------------------- Resource

Resource::Resource(Ref<ICoreWebView2WebResourceRequestedEventArgs> args,
                   std::shared_ptr<detail::ResourceState> state)
    : args_(std::move(args)), state_(std::move(state)) {}

Resource::~Resource() = default;

bool Resource::raised() const {
  // Each accessor reads the state under its mutex, as it is shared with whatever else holds the
  // same ResourceState.
  std::lock_guard lock(state_->mutex);
  return state_->raised;
}

bool Resource::deferred() const {
  std::lock_guard lock(state_->mutex);
  return state_->deferred;
}

bool Resource::settled() const {
  std::lock_guard lock(state_->mutex);
  // Settled means the handler ran and, when it took a deferral, the deferral was completed at
  // least once.
  return state_->invoked && (!state_->deferred || state_->completions > 0);
}

int Resource::completions() const {
  std::lock_guard lock(state_->mutex);
  return state_->completions;
}

DWORD Resource::completed_on() const {
  std::lock_guard lock(state_->mutex);
  return state_->completed_on;
}

std::optional<Answer> Resource::answer() const {
  Ref<ICoreWebView2WebResourceResponse> response;
  {
    std::lock_guard lock(state_->mutex);
    // No answer before the handler ran or while a taken deferral is still open; only the response
    // reference is copied under the lock, and the interface calls below run outside it.
    if (!state_->invoked || (state_->deferred && state_->completions == 0)) return std::nullopt;
    response = state_->response;
  }
  if (!response) return std::nullopt;
  // Read as the web view reads it: through the interface.
  Answer answer;
  response->get_StatusCode(&answer.status);
  LPWSTR reason = nullptr;
  if (SUCCEEDED(response->get_ReasonPhrase(&reason)) && reason != nullptr) {
    answer.reason = reason;
    CoTaskMemFree(reason);
  }
  Ref<ICoreWebView2HttpResponseHeaders> headers;
  Ref<ICoreWebView2HttpHeadersCollectionIterator> it;
  if (SUCCEEDED(response->get_Headers(headers.put())) && headers &&
      SUCCEEDED(headers->GetIterator(it.put())) && it) {
    BOOL has = FALSE;
    it->get_HasCurrentHeader(&has);
    // The iterator is walked until it has no current header or a read fails; each name and value
    // is freed with CoTaskMemFree after copying.
    while (has) {
      LPWSTR name = nullptr;
      LPWSTR value = nullptr;
      if (FAILED(it->GetCurrentHeader(&name, &value))) break;
      answer.headers.push_back({name, value});
      CoTaskMemFree(name);
      CoTaskMemFree(value);
      it->MoveNext(&has);
    }
  }
  response->get_Content(answer.content.put());
  // Raw header text and its well-formedness exist only on the fake response class, so they are
  // filled only when the response is one.
  if (auto* fake = dynamic_cast<FakeResponse*>(response.get())) {
    answer.header_text = fake->header_text();
    answer.headers_well_formed = fake->headers_well_formed();
  }
  return answer;
}

// Only the event arguments are dropped; the shared state stays, so the queries above still answer.
void Resource::release() { args_.reset(); }

// ---------------------------------------------------------- StreamReader

StreamReader::StreamReader(Ref<IStream> stream, std::size_t chunk, std::size_t limit, bool keep) {
  // Reading stops at the limit, at a zero-byte read (ended), at a failed read, or when a read
  // claims more bytes than were asked for.
  thread_ = std::thread([this, stream = std::move(stream), chunk, limit, keep]() mutable {
    // The web view reads bodies on a thread of its own, in the
    // multithreaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ReadResult result;
    std::string buffer(chunk, '\0');
    while (stream && result.bytes.size() < limit) {
      const std::size_t want = std::min(chunk, limit - result.bytes.size());
      ULONG got = 0;
      const HRESULT hr = stream->Read(buffer.data(), static_cast<ULONG>(want), &got);
      // E_PENDING means no data yet: it is counted apart, retried after a millisecond, and not
      // counted as a read.
      if (hr == E_PENDING) {
        ++result.pending;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      ++result.reads;
      if (FAILED(hr)) {
        result.failure = hr;
        break;
      }
      if (got > want) {
        result.failure = E_UNEXPECTED;  // more than there was room for
        break;
      }
      result.bytes.append(buffer, 0, got);
      if (got == 0) {
        result.ended = true;
        break;
      }
    }
    // With keep the stream travels out in the result; otherwise it is released here on the
    // reader's thread, before COM is torn down.
    if (keep) {
      result.kept = std::move(stream);
    } else {
      stream.reset();
    }
    // CoInitializeEx may return S_FALSE, which also succeeds and needs its matching
    // CoUninitialize.
    if (SUCCEEDED(com)) CoUninitialize();
    // The result is published under the mutex so done() and take() see it whole.
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    done_ = true;
  });
}

StreamReader::~StreamReader() {
  if (thread_.joinable()) thread_.join();
}

bool StreamReader::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

ReadResult StreamReader::take() {
  // Joining first makes take wait for the reader to finish before the result is moved out.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return std::move(result_);
}

// --------------------------------------------------------------- Browser

Browser::Browser() = default;

Browser::~Browser() = default;

Browser& browser() {
  static Browser instance;
  return instance;
}

void Browser::reset(Scenario scenario) {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = std::move(posted_);
    posted_.clear();
    calls_.clear();
    unimplemented_.clear();
    off_thread_.clear();
    content_releases_.clear();
  }
  dropped.clear();  // may release handlers of the glue's: outside the lock
  scenario_ = scenario;
  // Zero turns off the off-thread check in note_destroyed until the next create_environment.
  ui_thread_ = 0;
  environment_calls_.clear();
  controllers_.clear();
  webviews_.clear();
  frames_.clear();
}

std::vector<std::string> Browser::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> Browser::unimplemented() const {
  std::lock_guard lock(mutex_);
  return unimplemented_;
}

std::vector<std::string> Browser::off_thread() const {
  std::lock_guard lock(mutex_);
  return off_thread_;
}

std::vector<ULONG> Browser::content_releases() const {
  std::lock_guard lock(mutex_);
  return content_releases_;
}

std::size_t Browser::pending() const {
  std::lock_guard lock(mutex_);
  return posted_.size();
}

void Browser::note_call(std::string_view method) {
  std::lock_guard lock(mutex_);
  calls_.emplace_back(method);
}

void Browser::note_unimplemented(std::string_view method) {
  std::lock_guard lock(mutex_);
  unimplemented_.emplace_back(method);
}

void Browser::note_off_thread(std::string_view what) {
  std::lock_guard lock(mutex_);
  off_thread_.emplace_back(what);
}

void Browser::note_content_release(ULONG left) {
  std::lock_guard lock(mutex_);
  content_releases_.push_back(left);
}

std::shared_ptr<ControllerRecord> Browser::add_controller() {
  return controllers_.emplace_back(std::make_shared<ControllerRecord>());
}

std::shared_ptr<WebViewRecord> Browser::add_webview() {
  return webviews_.emplace_back(std::make_shared<WebViewRecord>());
}

std::shared_ptr<FrameRecord> Browser::add_frame(std::wstring name) {
  auto record = std::make_shared<FrameRecord>();
  record->name = std::move(name);
  // A frame's position in frames_ is the index that frame_message and frame_destroyed take.
  return frames_.emplace_back(std::move(record));
}

void Browser::deliver(std::function<void()> task) {
  // at_once runs the task inside the caller, so a completion handler fires before
  // create_environment returns.
  if (scenario_.delivery == Delivery::at_once) {
    task();
    return;
  }
  // The message-only window is made on the first deferred delivery, on the calling thread, so
  // every posted task runs on that thread when it pumps messages.
  if (window_ == nullptr) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = loop_procedure;
    type.hInstance = own_module();
    type.lpszClassName = kWindowClass;
    RegisterClassExW(&type);  // fails harmlessly when already registered
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              own_module(), nullptr);
  }
  {
    std::lock_guard lock(mutex_);
    // The task is queued before the message is posted, so the message never finds the queue short
    // of it.
    posted_.push_back(std::move(task));
  }
  PostMessageW(window_, kRunPosted, 0, 0);
}

void Browser::run_posted() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) return;  // dropped by reset()
    task = std::move(posted_.front());
    posted_.erase(posted_.begin());
  }
  // Run outside the lock, so a task can deliver another or read Browser's lists without
  // deadlocking.
  task();
}

std::unique_ptr<Resource> Browser::request(const ResourceRequest& request) {
  // Events go to the live web view, if any; with none, the raise reports that nothing happened.
  auto* webview = static_cast<FakeWebView*>(live_webview_);
  if (webview == nullptr) return nullptr;
  return webview->raise_request(request);
}

bool Browser::filtered(std::wstring_view uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
  const auto* webview = static_cast<const FakeWebView*>(live_webview_);
  return webview != nullptr && webview->filtered(uri, context);
}

bool Browser::message(std::wstring_view source, std::wstring_view json) {
  auto* webview = static_cast<FakeWebView*>(live_webview_);
  return webview != nullptr && webview->raise_message(source, json);
}

std::optional<std::size_t> Browser::frame_created(std::wstring name) {
  auto* webview = static_cast<FakeWebView*>(live_webview_);
  if (webview == nullptr) return std::nullopt;
  return webview->raise_frame_created(std::move(name));
}

bool Browser::frame_message(std::size_t frame, std::wstring_view source, std::wstring_view json) {
  auto* webview = static_cast<FakeWebView*>(live_webview_);
  if (webview == nullptr || frame >= frames_.size()) return false;
  FakeFrame* fake = webview->frame(frames_[frame]);
  return fake != nullptr && fake->raise_message(source, json);
}

void Browser::frame_destroyed(std::size_t frame) {
  auto* webview = static_cast<FakeWebView*>(live_webview_);
  if (webview != nullptr && frame < frames_.size()) webview->destroy_frame(frames_[frame]);
}

// ----------------------------------------------------------- entry points

HRESULT STDAPICALLTYPE available_browser_version(PCWSTR /*browser_folder*/, LPWSTR* version) {
  browser().note_call("GetAvailableCoreWebView2BrowserVersionString");
  return detail::give(kBrowserVersion, version);
}

HRESULT STDAPICALLTYPE create_environment(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Browser& b = browser();
  // The creating thread becomes the UI thread that note_destroyed checks final releases against.
  b.set_ui_thread(GetCurrentThreadId());
  b.note_call("CreateCoreWebView2EnvironmentWithOptions");
  b.add_environment_call({text_or_none(browser_folder), text_or_none(user_data_folder),
                          options != nullptr, handler != nullptr});
  // A null handler is refused only after the call was recorded, so tests still see it.
  if (handler == nullptr) return E_POINTER;
  const Scenario& scenario = b.scenario();
  auto done = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(handler);
  switch (scenario.environment) {
    case Creation::call_fails:
      // call_fails returns the scenario's failure straight away and never invokes the handler.
      return scenario.failure;
    case Creation::reports_failure:
      b.deliver([done, failure = scenario.failure] { done->Invoke(failure, nullptr); });
      return S_OK;
    case Creation::reports_null:
      b.deliver([done] { done->Invoke(S_OK, nullptr); });
      return S_OK;
    case Creation::succeeds:
      break;
  }
  // The FakeEnvironment is captured by the lambda so it lives until the handler receives it.
  auto environment = make_com<FakeEnvironment>();
  b.deliver([done, environment] { done->Invoke(S_OK, environment.get()); });
  return S_OK;
}

}  // namespace ostrel::fakes
