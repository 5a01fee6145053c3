/*
 * Implements the fake web view objects behind the COM interfaces. Each entry point first passes
 * its name to ui_call, which records the call and flags it when it runs off the web view's thread;
 * it then checks the closed state and pointers and reads or writes a record taken from browser(),
 * which a test inspects afterwards. Creation paths follow browser().scenario() and hand completion
 * callbacks to browser().deliver rather than invoking them inside the call. Handlers live in an
 * EventTable, and the raise_ methods invoke them with freshly made args objects. A web resource
 * request's args, its deferrals and the returned Resource share one ResourceState, guarded by its
 * mutex.
 */
#include "fake_objects.hpp"

#include <atomic>
#include <cwctype>

#include "fake_text.hpp"

namespace ostrel::fakes {
namespace detail {

// Every call is recorded by name. The thread check runs only once a web view thread has been set;
// a ui_thread() of zero skips it.
void ui_call(const char* method) {
  Browser& b = browser();
  b.note_call(method);
  if (b.ui_thread() != 0 && GetCurrentThreadId() != b.ui_thread()) b.note_off_thread(method);
}

// Copies the text and a terminator into CoTaskMemAlloc memory that the caller owns and frees with
// CoTaskMemFree. For "ab" it allocates three wchar_t. On a null out or a failed allocation nothing
// is written to *out.
HRESULT give(std::wstring_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  text.copy(copy, text.size());
  copy[text.size()] = L'\0';
  *out = copy;
  return S_OK;
}

}  // namespace detail

namespace {

using detail::give;
using detail::ui_call;

// Shared by every EventTable, so no two registrations anywhere get the same token. It starts at 1
// and is atomic, so increments from different threads never hand out the same value.
std::atomic<INT64> g_next_token{1};

// Header names compare without regard to case, one character at a time after towlower.
// "Content-Type" matches "content-type", but names of different lengths never match.
bool same_name(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

// Copies every header with the name, keeping their original order; an empty result means the name
// is absent.
std::vector<Header> named(const std::vector<Header>& headers, std::wstring_view name) {
  std::vector<Header> found;
  for (const Header& header : headers) {
    if (same_name(header.name, name)) found.push_back(header);
  }
  return found;
}

// Only the first header with the name is returned. When none matches, *value is set to null and
// the result is ERROR_NOT_FOUND as an HRESULT.
HRESULT first_named(const std::vector<Header>& headers, LPCWSTR name, LPWSTR* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  for (const Header& header : headers) {
    if (same_name(header.name, name)) return give(header.value, value);
  }
  *value = nullptr;
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// The iterator owns the vector it is given, so later changes to the source headers do not show
// through it. The caller receives the iterator's only reference.
HRESULT iterator_over(std::vector<Header> headers,
                      ICoreWebView2HttpHeadersCollectionIterator** out) {
  if (out == nullptr) return E_POINTER;
  *out = make_com<FakeHeaderIterator>(std::move(headers)).detach();
  return S_OK;
}

// The header text as the web view reads it: one "Name: value" a line,
// lines ended by a newline (CR LF or LF); a line without a colon, or a lone
// CR, is not a header.
std::vector<Header> read_header_text(std::wstring_view text, bool& well_formed) {
  // Example: "A: 1\r\nB\nC:\t2" gives A = "1" and C = "2", and the colon-less "B" sets well_formed
  // to false.
  std::vector<Header> headers;
  well_formed = true;
  while (!text.empty()) {
    std::size_t end = text.find(L'\n');
    std::wstring_view line = text.substr(0, end);
    // With no newline left, the rest becomes the last line and text empties, which ends the loop.
    text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 1);
    // Only one trailing CR is stripped, so CR LF and LF endings read the same.
    if (line.ends_with(L'\r')) line.remove_suffix(1);
    // Blank lines are skipped and do not count as malformed.
    if (line.empty()) continue;
    const std::size_t colon = line.find(L':');
    // A colon at position 0 means an empty name. A CR still in the line after stripping is a lone
    // CR.
    if (colon == std::wstring_view::npos || colon == 0 || line.find(L'\r') != line.npos) {
      well_formed = false;
      continue;
    }
    std::wstring_view value = line.substr(colon + 1);
    // Only leading spaces and tabs of the value are trimmed. The name and any trailing whitespace
    // are kept as given.
    while (!value.empty() && (value.front() == L' ' || value.front() == L'\t')) {
      value.remove_prefix(1);
    }
    headers.push_back({std::wstring(line.substr(0, colon)), std::wstring(value)});
  }
  return headers;
}

// The text is converted to UTF-8 and accepted only if the json parser returns a value.
bool is_json(std::wstring_view text) { return json::parse(utf8(text)).has_value(); }

}  // namespace

// ---------------------------------------------------------------- events

HRESULT EventTable::add(const char* event, IUnknown* handler, EventRegistrationToken* token) {
  // The token pointer is checked before the handler, so a null handler gives E_INVALIDARG and
  // leaves *token unwritten.
  if (token == nullptr) return E_POINTER;
  if (handler == nullptr) return E_INVALIDARG;
  const INT64 value = g_next_token++;
  // The table keeps its own reference to the handler until remove or clear.
  entries_.push_back({event, value, Ref<IUnknown>::retain(handler)});
  token->value = value;
  return S_OK;
}

// An unknown token, or a token under another event name, also returns S_OK and changes nothing.
HRESULT EventTable::remove(const char* event, EventRegistrationToken token) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->event == event && it->token == token.value) {
      // Released after the entry is gone: the handler's destructor may call
      // back in.
      Ref<IUnknown> handler = std::move(it->handler);
      entries_.erase(it);
      return S_OK;
    }
  }
  return S_OK;
}

// Returns its own references, in order of registration, so each handler stays alive while it is
// invoked even if it removes itself from the table.
std::vector<Ref<IUnknown>> EventTable::handlers(std::string_view event) const {
  std::vector<Ref<IUnknown>> found;
  for (const Entry& entry : entries_) {
    if (entry.event == event) found.push_back(entry.handler);
  }
  return found;
}

void EventTable::clear() {
  // The entries are moved out first, so the table is already empty when the handlers are released
  // as this function returns; a handler's destructor that calls back sees no entries.
  std::vector<Entry> gone = std::move(entries_);
  entries_.clear();
}

// ----------------------------------------------------------- environment

HRESULT FakeEnvironment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  // The call is recorded before the argument checks, so rejected calls show up in the record too.
  ui_call("ICoreWebView2Environment::CreateCoreWebView2Controller");
  Browser& b = browser();
  const Scenario& scenario = b.scenario();
  if (handler == nullptr) return E_POINTER;
  if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  // Retained so that the handler outlives the caller's reference until the delivered callback
  // runs.
  auto done = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(handler);
  // call_fails returns the failure at once and never invokes the handler. reports_failure and
  // reports_null return S_OK and later hand the handler a failure or S_OK, each with a null
  // controller.
  switch (scenario.controller) {
    case Creation::call_fails:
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
  // Records are added only on the succeeding path.
  auto record = b.add_controller();
  record->parent = parent;
  Ref<FakeWebView> webview;
  // The web view is made only when the scenario's web view succeeds; otherwise the controller
  // holds an empty Ref.
  if (scenario.webview == Creation::succeeds) {
    webview = make_com<FakeWebView>(Ref<FakeEnvironment>::retain(this), b.add_webview());
  }
  auto controller = make_com<FakeController>(record, std::move(webview));
  // The lambda's copy of the Ref keeps the controller alive until the callback runs. The handler
  // gets a borrowed pointer and must AddRef to keep it.
  b.deliver([done, controller] { done->Invoke(S_OK, controller.get()); });
  return S_OK;
}

// A null reason or null header text becomes an empty string. The content stream is retained as
// given, null included.
HRESULT FakeEnvironment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                   LPCWSTR headers,
                                                   ICoreWebView2WebResourceResponse** response) {
  ui_call("ICoreWebView2Environment::CreateWebResourceResponse");
  if (response == nullptr) return E_POINTER;
  *response = make_com<FakeResponse>(Ref<IStream>::retain(content), status, reason ? reason : L"",
                                     headers ? headers : L"")
                  .detach();
  return S_OK;
}

HRESULT FakeEnvironment::get_BrowserVersionString(LPWSTR* version) {
  ui_call("ICoreWebView2Environment::get_BrowserVersionString");
  return give(kBrowserVersion, version);
}

// -------------------------------------------------------------- settings

FakeSettings::FakeSettings(std::shared_ptr<WebViewRecord> record) : record_(std::move(record)) {}

// Every listed setting starts TRUE and password autosave starts FALSE. Any earlier values under
// these names in the record are overwritten.
void FakeSettings::fill_defaults(WebViewRecord& record) {
  for (const char* name :
       {"IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled",
        "IsStatusBarEnabled", "AreDevToolsEnabled", "AreDefaultContextMenusEnabled",
        "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled",
        "AreBrowserAcceleratorKeysEnabled", "IsGeneralAutofillEnabled", "IsPinchZoomEnabled"}) {
    record.settings[name] = TRUE;
  }
  record.settings["IsPasswordAutosaveEnabled"] = FALSE;
}

HRESULT FakeSettings::get(const char* name, BOOL* value) {
  // The recorded name joins the prefix and the setting, for example
  // ICoreWebView2Settings::get_IsScriptEnabled.
  ui_call((std::string("ICoreWebView2Settings::get_") + name).c_str());
  if (value == nullptr) return E_POINTER;
  *value = record_->settings[name];
  return S_OK;
}

HRESULT FakeSettings::put(const char* name, BOOL value) {
  ui_call((std::string("ICoreWebView2Settings::put_") + name).c_str());
  // Any nonzero BOOL is stored as TRUE, so the record only ever holds 0 or 1 here.
  record_->settings[name] = value ? TRUE : FALSE;
  return S_OK;
}

// ----------------------------------------------------------------- frame

HRESULT FakeFrame::get_Name(LPWSTR* name) {
  ui_call("ICoreWebView2Frame::get_Name");
  if (closed()) return kClosed;
  return give(record_->name, name);
}

// Unlike the other frame methods, this one answers even after the frame is closed.
HRESULT FakeFrame::IsDestroyed(BOOL* destroyed) {
  ui_call("ICoreWebView2Frame::IsDestroyed");
  if (destroyed == nullptr) return E_POINTER;
  *destroyed = record_->destroyed ? TRUE : FALSE;
  return S_OK;
}

// The closed check comes before the pointer check. Text that does not parse as JSON is kept in
// refused and fails; parsed text is kept in posted.
HRESULT FakeFrame::PostWebMessageAsJson(LPCWSTR json) {
  ui_call("ICoreWebView2Frame2::PostWebMessageAsJson");
  if (closed()) return kClosed;
  if (json == nullptr) return E_POINTER;
  if (!is_json(json)) {
    record_->refused.emplace_back(json);
    return E_INVALIDARG;
  }
  record_->posted.emplace_back(json);
  return S_OK;
}

// Returns false when the frame is closed or has no handler, so a test can tell an undelivered
// message. All handlers share one args object.
bool FakeFrame::raise_message(std::wstring_view source, std::wstring_view json) {
  if (closed()) return false;
  auto handlers = events_.handlers("WebMessageReceived");
  if (handlers.empty()) return false;
  auto args = make_com<FakeMessageArgs>(std::wstring(source), std::wstring(json));
  for (const auto& handler : handlers) {
    static_cast<ICoreWebView2FrameWebMessageReceivedEventHandler*>(handler.get())
        ->Invoke(this, args.get());
  }
  return true;
}

// A second call does nothing. Destroyed handlers run before the flag is set, so IsDestroyed
// reports FALSE inside them. The handlers are dropped afterwards.
void FakeFrame::destroy() {
  if (record_->destroyed) return;
  for (const auto& handler : events_.handlers("Destroyed")) {
    static_cast<ICoreWebView2FrameDestroyedEventHandler*>(handler.get())->Invoke(this, nullptr);
  }
  record_->destroyed = true;
  events_.clear();
}

HRESULT FakeFrameCreatedArgs::get_Frame(ICoreWebView2Frame** frame) {
  ui_call("ICoreWebView2FrameCreatedEventArgs::get_Frame");
  if (frame == nullptr) return E_POINTER;
  *frame = Ref<ICoreWebView2Frame>::retain(frame_.get()).detach();
  return S_OK;
}

// -------------------------------------------------------------- web view

FakeWebView::FakeWebView(Ref<FakeEnvironment> environment, std::shared_ptr<WebViewRecord> record)
    : environment_(std::move(environment)), record_(std::move(record)) {
  // Fills in the shared record's settings before any settings object reads it.
  FakeSettings::fill_defaults(*record_);
  // The destructor clears this registration only while it still points here, so a web view made
  // later keeps its own.
  browser().set_live_webview(this);
}

FakeWebView::~FakeWebView() {
  if (browser().live_webview() == this) browser().set_live_webview(nullptr);
}

HRESULT FakeWebView::get_Settings(ICoreWebView2Settings** settings) {
  ui_call("ICoreWebView2::get_Settings");
  if (closed_) return kClosed;
  if (settings == nullptr) return E_POINTER;
  // Made once and shared; each call hands out a new reference to the same object, and close_down
  // drops the web view's own.
  if (!settings_) settings_ = make_com<FakeSettings>(record_);
  *settings = Ref<ICoreWebView2Settings>::retain(settings_.get()).detach();
  return S_OK;
}

HRESULT FakeWebView::get_Source(LPWSTR* uri) {
  ui_call("ICoreWebView2::get_Source");
  if (closed_) return kClosed;
  // Returns the last navigated URI, or about:blank when nothing has been navigated.
  return give(record_->navigated.empty() ? L"about:blank" : record_->navigated.back(), uri);
}

HRESULT FakeWebView::Navigate(LPCWSTR uri) {
  ui_call("ICoreWebView2::Navigate");
  if (closed_) return kClosed;
  if (uri == nullptr) return E_POINTER;
  record_->navigated.emplace_back(uri);
  return S_OK;
}

HRESULT FakeWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  ui_call("ICoreWebView2::AddScriptToExecuteOnDocumentCreated");
  if (closed_) return kClosed;
  if (script == nullptr) return E_POINTER;
  const Scenario& scenario = browser().scenario();
  // call_fails returns before the script is recorded; every other case records it, even when the
  // completion later reports failure.
  if (scenario.script == Creation::call_fails) return scenario.failure;
  record_->scripts.emplace_back(script);
  // Without a handler the script is still recorded and no callback is delivered.
  if (handler == nullptr) return S_OK;
  auto done =
      Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::retain(handler);
  switch (scenario.script) {
    case Creation::reports_failure:
      browser().deliver([done, failure = scenario.failure] { done->Invoke(failure, nullptr); });
      break;
    case Creation::reports_null:
      browser().deliver([done] { done->Invoke(S_OK, nullptr); });
      break;
    case Creation::succeeds:
    case Creation::call_fails:
      // Ids count up per web view from script-1. The counter advances when each lambda is built,
      // so ids follow the call order.
      browser().deliver([done, id = L"script-" + std::to_wstring(++scripts_)] {
        done->Invoke(S_OK, id.c_str());
      });
      break;
  }
  return S_OK;
}

HRESULT FakeWebView::PostWebMessageAsJson(LPCWSTR json) {
  ui_call("ICoreWebView2::PostWebMessageAsJson");
  if (closed_) return kClosed;
  if (json == nullptr) return E_POINTER;
  if (!is_json(json)) {
    // Messages to the web view itself go into the main frame's record.
    record_->main_frame.refused.emplace_back(json);
    return E_INVALIDARG;
  }
  record_->main_frame.posted.emplace_back(json);
  return S_OK;
}

HRESULT FakeWebView::AddWebResourceRequestedFilter(
    const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  ui_call("ICoreWebView2::AddWebResourceRequestedFilter");
  if (closed_) return kClosed;
  if (uri == nullptr) return E_POINTER;
  // Duplicates are allowed: each add appends another entry.
  record_->filters.emplace_back(uri, context);
  return S_OK;
}

HRESULT FakeWebView::RemoveWebResourceRequestedFilter(
    const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  ui_call("ICoreWebView2::RemoveWebResourceRequestedFilter");
  if (closed_) return kClosed;
  if (uri == nullptr) return E_POINTER;
  auto& filters = record_->filters;
  // Removes one matching entry per call, so a filter added twice needs two removes. No match gives
  // ERROR_NOT_FOUND.
  for (auto it = filters.begin(); it != filters.end(); ++it) {
    if (it->first == uri && it->second == context) {
      filters.erase(it);
      return S_OK;
    }
  }
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT FakeWebView::get_Environment(ICoreWebView2Environment** environment) {
  ui_call("ICoreWebView2_2::get_Environment");
  if (closed_) return kClosed;
  if (environment == nullptr) return E_POINTER;
  *environment = Ref<ICoreWebView2Environment>::retain(environment_.get()).detach();
  return S_OK;
}

// Only the first call acts. Handlers are cleared before the frames are destroyed. The frames are
// moved out first, so frames_ is already empty while their Destroyed handlers run.
void FakeWebView::close_down() {
  if (closed_) return;
  closed_ = true;
  events_.clear();
  std::vector<Ref<FakeFrame>> frames = std::move(frames_);
  frames_.clear();
  for (const auto& frame : frames) frame->destroy();
  settings_.reset();
}

bool FakeWebView::filtered(std::wstring_view uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
  for (const auto& [pattern, filter_context] : record_->filters) {
    // A filter with the ALL context accepts a request of any context; otherwise the contexts must
    // be equal.
    if ((filter_context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter_context == context) &&
        filter_matches(pattern, uri)) {
      return true;
    }
  }
  return false;
}

std::unique_ptr<Resource> FakeWebView::raise_request(const ResourceRequest& request) {
  // The args and state are built even when no handler is raised, so the returned Resource always
  // has something to inspect.
  auto state = std::make_shared<detail::ResourceState>();
  auto args =
      make_com<FakeResourceArgs>(make_com<FakeResourceRequest>(request), request.context, state);
  auto handlers = events_.handlers("WebResourceRequested");
  // Handlers run only on an open web view that has at least one handler, and only when the request
  // skips the filters or a filter matches it.
  if (!closed_ && !handlers.empty() &&
      (request.past_filters || filtered(request.uri, request.context))) {
    {
      std::lock_guard lock(state->mutex);
      // raised is set before any handler runs; invoked is set afterwards on every path.
      state->raised = true;
    }
    for (const auto& handler : handlers) {
      static_cast<ICoreWebView2WebResourceRequestedEventHandler*>(handler.get())
          ->Invoke(this, args.get());
    }
  }
  {
    std::lock_guard lock(state->mutex);
    state->invoked = true;
  }
  // The Resource takes its own reference to the args and shares the state, so it can read a
  // response put by a handler after this returns.
  return std::make_unique<Resource>(
      Ref<ICoreWebView2WebResourceRequestedEventArgs>::retain(args.get()), state);
}

bool FakeWebView::raise_message(std::wstring_view source, std::wstring_view json) {
  // Also refuses delivery when IsWebMessageEnabled is off in the record.
  if (closed_ || !record_->settings["IsWebMessageEnabled"]) return false;
  auto handlers = events_.handlers("WebMessageReceived");
  if (handlers.empty()) return false;
  auto args = make_com<FakeMessageArgs>(std::wstring(source), std::wstring(json));
  for (const auto& handler : handlers) {
    static_cast<ICoreWebView2WebMessageReceivedEventHandler*>(handler.get())
        ->Invoke(this, args.get());
  }
  return true;
}

std::optional<std::size_t> FakeWebView::raise_frame_created(std::wstring name) {
  if (closed_) return std::nullopt;
  // The record is added and the frame kept in frames_ even when no handler is registered.
  auto record = browser().add_frame(std::move(name));
  auto frame = make_com<FakeFrame>(record);
  frames_.push_back(frame);
  auto args = make_com<FakeFrameCreatedArgs>(frame);
  for (const auto& handler : events_.handlers("FrameCreated")) {
    static_cast<ICoreWebView2FrameCreatedEventHandler*>(handler.get())->Invoke(this, args.get());
  }
  // The index of the last entry in the browser's frame list, the one just added by add_frame.
  return browser().frames().size() - 1;
}

// Matches by shared record identity; returns null for a frame already destroyed or never created
// here.
FakeFrame* FakeWebView::frame(const std::shared_ptr<FrameRecord>& record) const {
  for (const auto& frame : frames_) {
    if (frame->record() == record) return frame.get();
  }
  return nullptr;
}

void FakeWebView::destroy_frame(const std::shared_ptr<FrameRecord>& record) {
  for (auto it = frames_.begin(); it != frames_.end(); ++it) {
    if ((*it)->record() == record) {
      // Moved to a local before the erase, so the frame stays alive while destroy runs its
      // handlers and frames_ no longer lists it.
      Ref<FakeFrame> frame = std::move(*it);
      frames_.erase(it);
      frame->destroy();
      return;
    }
  }
}

// ------------------------------------------------------------ controller

FakeController::FakeController(std::shared_ptr<ControllerRecord> record, Ref<FakeWebView> webview)
    : record_(std::move(record)), webview_(std::move(webview)) {}

FakeController::~FakeController() {
  // The last reference closes the web view, as the real controller does.
  if (webview_) webview_->close_down();
}

HRESULT FakeController::get_IsVisible(BOOL* visible) {
  ui_call("ICoreWebView2Controller::get_IsVisible");
  if (closed()) return kClosed;
  if (visible == nullptr) return E_POINTER;
  *visible = record_->visible;
  return S_OK;
}

HRESULT FakeController::put_IsVisible(BOOL visible) {
  ui_call("ICoreWebView2Controller::put_IsVisible");
  if (closed()) return kClosed;
  record_->visible = visible ? TRUE : FALSE;
  return S_OK;
}

HRESULT FakeController::get_Bounds(RECT* bounds) {
  ui_call("ICoreWebView2Controller::get_Bounds");
  if (closed()) return kClosed;
  if (bounds == nullptr) return E_POINTER;
  *bounds = record_->bounds;
  return S_OK;
}

HRESULT FakeController::put_Bounds(RECT bounds) {
  ui_call("ICoreWebView2Controller::put_Bounds");
  if (closed()) return kClosed;
  record_->bounds = bounds;
  // bounds holds only the latest value, while puts keeps every call in order.
  record_->puts.push_back(bounds);
  return S_OK;
}

HRESULT FakeController::get_ParentWindow(HWND* parent) {
  ui_call("ICoreWebView2Controller::get_ParentWindow");
  if (closed()) return kClosed;
  if (parent == nullptr) return E_POINTER;
  *parent = record_->parent;
  return S_OK;
}

HRESULT FakeController::NotifyParentWindowPositionChanged() {
  ui_call("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
  return closed() ? kClosed : S_OK;
}

HRESULT FakeController::Close() {
  ui_call("ICoreWebView2Controller::Close");
  // Every call is counted: closing twice is the caller's mistake.
  if (record_->closes++ > 0) return kClosed;
  events_.clear();
  if (webview_) webview_->close_down();
  return S_OK;
}

HRESULT FakeController::get_CoreWebView2(ICoreWebView2** webview) {
  ui_call("ICoreWebView2Controller::get_CoreWebView2");
  if (closed()) return kClosed;
  if (webview == nullptr) return E_POINTER;
  *webview = nullptr;
  switch (browser().scenario().webview) {
    case Creation::call_fails:
    case Creation::reports_failure:
      // reports_failure fails synchronously here, as there is no callback to report through.
      return browser().scenario().failure;
    case Creation::reports_null:
      return S_OK;
    case Creation::succeeds:
      break;
  }
  *webview = Ref<ICoreWebView2>::retain(webview_.get()).detach();
  return S_OK;
}

HRESULT FakeController::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* colour) {
  ui_call("ICoreWebView2Controller2::get_DefaultBackgroundColor");
  if (closed()) return kClosed;
  if (colour == nullptr) return E_POINTER;
  *colour = record_->background.value_or(COREWEBVIEW2_COLOR{255, 255, 255, 255});
  return S_OK;
}

HRESULT FakeController::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  ui_call("ICoreWebView2Controller2::put_DefaultBackgroundColor");
  if (closed()) return kClosed;
  // The run time takes an opaque or a fully transparent colour only.
  if (colour.A != 0 && colour.A != 255) return E_INVALIDARG;
  record_->background = colour;
  return S_OK;
}

HRESULT FakeController::get_AllowExternalDrop(BOOL* allow) {
  ui_call("ICoreWebView2Controller4::get_AllowExternalDrop");
  if (closed()) return kClosed;
  if (allow == nullptr) return E_POINTER;
  *allow = record_->allow_external_drop;
  return S_OK;
}

HRESULT FakeController::put_AllowExternalDrop(BOOL allow) {
  ui_call("ICoreWebView2Controller4::put_AllowExternalDrop");
  if (closed()) return kClosed;
  record_->allow_external_drop = allow ? TRUE : FALSE;
  return S_OK;
}

// --------------------------------------------------------------- headers

HRESULT FakeHeaderIterator::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
  ui_call("ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader");
  if (name == nullptr || value == nullptr) return E_POINTER;
  // Past the end the result is ERROR_NO_MORE_ITEMS and both outputs are untouched.
  if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
  if (const HRESULT hr = give(headers_[at_].name, name); FAILED(hr)) return hr;
  if (const HRESULT hr = give(headers_[at_].value, value); FAILED(hr)) {
    // Frees the name already handed out, so a failed value does not leave the caller with half an
    // answer.
    CoTaskMemFree(*name);
    *name = nullptr;
    return hr;
  }
  return S_OK;
}

HRESULT FakeHeaderIterator::get_HasCurrentHeader(BOOL* has) {
  ui_call("ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader");
  if (has == nullptr) return E_POINTER;
  *has = at_ < headers_.size() ? TRUE : FALSE;
  return S_OK;
}

HRESULT FakeHeaderIterator::MoveNext(BOOL* has) {
  ui_call("ICoreWebView2HttpHeadersCollectionIterator::MoveNext");
  if (has == nullptr) return E_POINTER;
  // at_ never passes the end. With two headers: the first MoveNext gives 1 and TRUE, the second 2
  // and FALSE, and further calls stay at 2 and FALSE.
  if (at_ < headers_.size()) ++at_;
  *has = at_ < headers_.size() ? TRUE : FALSE;
  return S_OK;
}

HRESULT FakeRequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  ui_call("ICoreWebView2HttpRequestHeaders::GetHeader");
  return first_named(headers_, name, value);
}

HRESULT FakeRequestHeaders::GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** out) {
  ui_call("ICoreWebView2HttpRequestHeaders::GetHeaders");
  if (name == nullptr) return E_POINTER;
  return iterator_over(named(headers_, name), out);
}

HRESULT FakeRequestHeaders::Contains(LPCWSTR name, BOOL* value) {
  ui_call("ICoreWebView2HttpRequestHeaders::Contains");
  if (name == nullptr || value == nullptr) return E_POINTER;
  *value = named(headers_, name).empty() ? FALSE : TRUE;
  return S_OK;
}

HRESULT FakeRequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) {
  ui_call("ICoreWebView2HttpRequestHeaders::GetIterator");
  return iterator_over(headers_, out);
}

HRESULT FakeResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
  ui_call("ICoreWebView2HttpResponseHeaders::AppendHeader");
  if (name == nullptr || value == nullptr) return E_POINTER;
  // The vector is shared with the response that made this object, so an append shows through every
  // headers object of that response.
  headers_->push_back({name, value});
  return S_OK;
}

HRESULT FakeResponseHeaders::Contains(LPCWSTR name, BOOL* value) {
  ui_call("ICoreWebView2HttpResponseHeaders::Contains");
  if (name == nullptr || value == nullptr) return E_POINTER;
  *value = named(*headers_, name).empty() ? FALSE : TRUE;
  return S_OK;
}

HRESULT FakeResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  ui_call("ICoreWebView2HttpResponseHeaders::GetHeader");
  return first_named(*headers_, name, value);
}

HRESULT FakeResponseHeaders::GetHeaders(LPCWSTR name,
                                        ICoreWebView2HttpHeadersCollectionIterator** out) {
  ui_call("ICoreWebView2HttpResponseHeaders::GetHeaders");
  if (name == nullptr) return E_POINTER;
  return iterator_over(named(*headers_, name), out);
}

HRESULT FakeResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) {
  ui_call("ICoreWebView2HttpResponseHeaders::GetIterator");
  return iterator_over(*headers_, out);
}

// -------------------------------------------------------------- requests

HRESULT FakeResourceRequest::get_Uri(LPWSTR* uri) {
  ui_call("ICoreWebView2WebResourceRequest::get_Uri");
  return give(request_.uri, uri);
}

HRESULT FakeResourceRequest::get_Method(LPWSTR* method) {
  ui_call("ICoreWebView2WebResourceRequest::get_Method");
  return give(request_.method, method);
}

HRESULT FakeResourceRequest::get_Content(IStream** content) {
  ui_call("ICoreWebView2WebResourceRequest::get_Content");
  if (content == nullptr) return E_POINTER;
  *content = nullptr;  // no request here carries a body
  return S_OK;
}

HRESULT FakeResourceRequest::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  ui_call("ICoreWebView2WebResourceRequest::get_Headers");
  if (headers == nullptr) return E_POINTER;
  *headers = make_com<FakeRequestHeaders>(request_.headers).detach();
  return S_OK;
}

// The header text is parsed once, here; well_formed_ turns false if any line was rejected. Later
// appends do not change header_text_.
FakeResponse::FakeResponse(Ref<IStream> content, int status, std::wstring reason,
                           std::wstring header_text)
    : content_(std::move(content)),
      status_(status),
      reason_(std::move(reason)),
      header_text_(std::move(header_text)) {
  *headers_ = read_header_text(header_text_, well_formed_);
}

FakeResponse::~FakeResponse() {
  // Passes what Release returned to the browser, so a test can tell whether the response held the
  // stream's last reference.
  if (content_) browser().note_content_release(content_.reset());
}

HRESULT FakeResponse::get_Content(IStream** content) {
  ui_call("ICoreWebView2WebResourceResponse::get_Content");
  if (content == nullptr) return E_POINTER;
  // An empty stream gives a null result.
  content_.copy_to(content);
  return S_OK;
}

HRESULT FakeResponse::put_Content(IStream* content) {
  ui_call("ICoreWebView2WebResourceResponse::put_Content");
  // The previous stream is released by the Ref assignment. Null is accepted and clears the
  // content.
  content_ = Ref<IStream>::retain(content);
  return S_OK;
}

HRESULT FakeResponse::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  ui_call("ICoreWebView2WebResourceResponse::get_Headers");
  if (headers == nullptr) return E_POINTER;
  *headers = make_com<FakeResponseHeaders>(headers_).detach();
  return S_OK;
}

HRESULT FakeResponse::get_StatusCode(int* status) {
  ui_call("ICoreWebView2WebResourceResponse::get_StatusCode");
  if (status == nullptr) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT FakeResponse::put_StatusCode(int status) {
  ui_call("ICoreWebView2WebResourceResponse::put_StatusCode");
  status_ = status;
  return S_OK;
}

HRESULT FakeResponse::get_ReasonPhrase(LPWSTR* reason) {
  ui_call("ICoreWebView2WebResourceResponse::get_ReasonPhrase");
  return give(reason_, reason);
}

HRESULT FakeResponse::put_ReasonPhrase(LPCWSTR reason) {
  ui_call("ICoreWebView2WebResourceResponse::put_ReasonPhrase");
  // Null is rejected here, whereas CreateWebResourceResponse turns a null reason into an empty
  // string.
  if (reason == nullptr) return E_POINTER;
  reason_ = reason;
  return S_OK;
}

HRESULT FakeDeferral::Complete() {
  ui_call("ICoreWebView2Deferral::Complete");
  std::lock_guard lock(state_->mutex);
  // The real deferral completes once; a second call is a fault of the
  // caller's and fails.
  if (++state_->completions > 1) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  state_->completed_on = GetCurrentThreadId();
  return S_OK;
}

HRESULT FakeResourceArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  ui_call("ICoreWebView2WebResourceRequestedEventArgs::get_Request");
  if (request == nullptr) return E_POINTER;
  *request = Ref<ICoreWebView2WebResourceRequest>::retain(request_.get()).detach();
  return S_OK;
}

HRESULT FakeResourceArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  ui_call("ICoreWebView2WebResourceRequestedEventArgs::get_Response");
  if (response == nullptr) return E_POINTER;
  // Locked because a deferral on another thread and the Resource share this state.
  std::lock_guard lock(state_->mutex);
  state_->response.copy_to(response);
  return S_OK;
}

HRESULT FakeResourceArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  ui_call("ICoreWebView2WebResourceRequestedEventArgs::put_Response");
  auto held = Ref<ICoreWebView2WebResourceResponse>::retain(response);
  std::lock_guard lock(state_->mutex);
  // The old response moves into held. It is released when held goes out of scope after the lock,
  // since the lock was declared later, so its destructor never runs under the mutex.
  std::swap(state_->response, held);
  return S_OK;
}

HRESULT FakeResourceArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  ui_call("ICoreWebView2WebResourceRequestedEventArgs::GetDeferral");
  if (deferral == nullptr) return E_POINTER;
  {
    std::lock_guard lock(state_->mutex);
    // Each call makes a new deferral sharing the same state, and marks the request as deferred.
    state_->deferred = true;
  }
  *deferral = make_com<FakeDeferral>(state_).detach();
  return S_OK;
}

HRESULT FakeResourceArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  ui_call("ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext");
  if (context == nullptr) return E_POINTER;
  *context = context_;
  return S_OK;
}

// -------------------------------------------------------------- messages

HRESULT FakeMessageArgs::get_Source(LPWSTR* source) {
  ui_call("ICoreWebView2WebMessageReceivedEventArgs::get_Source");
  return give(source_, source);
}

HRESULT FakeMessageArgs::get_WebMessageAsJson(LPWSTR* json) {
  ui_call("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson");
  return give(json_, json);
}

HRESULT FakeMessageArgs::TryGetWebMessageAsString(LPWSTR* text) {
  ui_call("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  const auto value = json::parse(utf8(json_));
  // Succeeds only when the JSON is a string: "\"hi\"" gives hi, while {} gives E_INVALIDARG with
  // *text left null.
  if (!value || !value->string()) return E_INVALIDARG;
  return give(wide(*value->string()), text);
}

}  // namespace ostrel::fakes
