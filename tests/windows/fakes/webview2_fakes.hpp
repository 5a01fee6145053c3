// A web view run time of the tests' own, behind the SDK's interfaces: the
// environment, the controller, the web view with its settings and frames,
// the request and message events and their arguments. The glue is handed
// these in place of the real ones; each records what the glue did and lets a
// test act as the web view does: raise a request and read the answer's body,
// post a message from a frame, make a creation step fail.
//
// Everything here runs on the thread that created the environment (the web
// view's thread), as the real objects demand; calls of the glue from another
// thread are recorded, not refused. No test framework and no state that a
// DLL could not hold, so the same fakes can stand behind a loader DLL.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "WebView2.h"
#include "fake_com.hpp"

namespace ostrel::fakes {

// How one step of creating the web view turns out.
enum class Creation {
  succeeds,
  call_fails,       // the creating call returns Scenario::failure; nothing is called back
  reports_failure,  // the completed handler gets Scenario::failure and no object
  reports_null,     // the completed handler gets S_OK and no object
};

// When a completed handler runs: inside the call that started the step, or
// later from the web view thread's message loop, as the real run time does.
enum class Delivery { at_once, posted };

struct Scenario {
  Creation environment = Creation::succeeds;
  Creation controller = Creation::succeeds;
  // get_CoreWebView2: call_fails and reports_failure return `failure`,
  // reports_null gives S_OK and null.
  Creation webview = Creation::succeeds;
  // AddScriptToExecuteOnDocumentCreated: call_fails returns `failure`,
  // reports_failure gives the completed handler `failure`, reports_null
  // gives it S_OK and no id.
  Creation script = Creation::succeeds;
  HRESULT failure = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  Delivery delivery = Delivery::posted;
};

struct Header {
  std::wstring name;
  std::wstring value;
  friend bool operator==(const Header&, const Header&) = default;
};

// One call of the environment-creating entry point.
struct EnvironmentCall {
  std::optional<std::wstring> browser_folder;  // absent: a null pointer
  std::optional<std::wstring> user_data_folder;
  bool options = false;
  bool handler = false;
};

// What the glue did with one controller.
struct ControllerRecord {
  HWND parent = nullptr;
  RECT bounds{};           // as the glue last put them
  std::vector<RECT> puts;  // every put_Bounds
  BOOL visible = TRUE;
  std::optional<COREWEBVIEW2_COLOR> background;  // put_DefaultBackgroundColor
  BOOL allow_external_drop = TRUE;
  int closes = 0;  // calls of Close, the refused ones included
};

// Messages posted to one frame: accepted (JSON) and refused (not JSON: the
// call failed, as the real web view fails it).
struct FrameRecord {
  std::wstring name;
  std::vector<std::wstring> posted;
  std::vector<std::wstring> refused;
  bool destroyed = false;
};

// What the glue did with one web view.
struct WebViewRecord {
  std::vector<std::wstring> navigated;
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
  std::vector<std::wstring> scripts;
  FrameRecord main_frame;
  // Every switch of the settings, its value now (the run time's defaults
  // until the glue puts one).
  std::map<std::string, BOOL, std::less<>> settings;
};

// The response the glue answered a request with.
struct Answer {
  int status = 0;
  std::wstring reason;
  std::wstring header_text;     // as handed to CreateWebResourceResponse
  std::vector<Header> headers;  // read from it, one a line
  bool headers_well_formed = true;
  Ref<IStream> content;
};

// A request the web view raises.
struct ResourceRequest {
  std::wstring uri;
  std::wstring method = L"GET";
  std::vector<Header> headers;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
  // Raised even when no filter of the glue's matches it, as when another
  // filter of the same web view lets it through.
  bool past_filters = false;
};

namespace detail {
struct ResourceState;
}

// One raised request, held as the web view holds its event arguments.
class Resource {
 public:
  Resource(Ref<ICoreWebView2WebResourceRequestedEventArgs> args,
           std::shared_ptr<detail::ResourceState> state);
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  ~Resource();

  [[nodiscard]] bool raised() const;    // a handler of the glue saw it
  [[nodiscard]] bool deferred() const;  // the glue took a deferral
  // The glue is done with it: no deferral taken, or its deferral completed.
  [[nodiscard]] bool settled() const;
  [[nodiscard]] int completions() const;
  [[nodiscard]] DWORD completed_on() const;
  // The response put on the arguments, once settled; nothing when none was.
  [[nodiscard]] std::optional<Answer> answer() const;
  // The web view lets go of the arguments.
  void release();

 private:
  Ref<ICoreWebView2WebResourceRequestedEventArgs> args_;
  std::shared_ptr<detail::ResourceState> state_;
};

// What a reader of a body stream got.
struct ReadResult {
  std::string bytes;
  HRESULT failure = S_OK;  // the first failing Read
  bool ended = false;      // a Read gave nothing: the end
  std::size_t reads = 0;
  std::size_t pending = 0;  // Reads that returned E_PENDING and were tried again
  Ref<IStream> kept;        // with `keep`: the stream, not yet let go
};

// Reads a body stream on a thread of its own, as the web view does: `chunk`
// bytes a Read until the end, a failure or `limit` bytes, then lets go of it
// on that thread (unless `keep`).
class StreamReader {
 public:
  StreamReader(Ref<IStream> stream, std::size_t chunk, std::size_t limit = SIZE_MAX,
               bool keep = false);
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  ~StreamReader();

  [[nodiscard]] bool done() const;
  // After done(): what was read.
  [[nodiscard]] ReadResult take();

 private:
  mutable std::mutex mutex_;
  bool done_ = false;
  ReadResult result_;
  std::thread thread_;
};

// The whole fake run time: what the glue is given, what it did, and the
// handles a test drives the web view with.
class Browser {
 public:
  Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;
  ~Browser();

  // Forgets every record and every callback not yet run; the next creation
  // follows `scenario`. Call it on the web view's thread.
  void reset(Scenario scenario = {});
  [[nodiscard]] const Scenario& scenario() const { return scenario_; }

  [[nodiscard]] const std::vector<EnvironmentCall>& environment_calls() const {
    return environment_calls_;
  }
  [[nodiscard]] const std::vector<std::shared_ptr<ControllerRecord>>& controllers() const {
    return controllers_;
  }
  [[nodiscard]] const std::vector<std::shared_ptr<WebViewRecord>>& webviews() const {
    return webviews_;
  }
  // Child frames, in the order they were created.
  [[nodiscard]] const std::vector<std::shared_ptr<FrameRecord>>& frames() const { return frames_; }

  // The methods the glue called, "Interface::Method", in order.
  [[nodiscard]] std::vector<std::string> calls() const;
  // Those that answered E_NOTIMPL.
  [[nodiscard]] std::vector<std::string> unimplemented() const;
  // Calls (and final releases) of the fakes made off the web view's thread.
  [[nodiscard]] std::vector<std::string> off_thread() const;
  // What a content stream's Release returned when its response let go of it.
  [[nodiscard]] std::vector<ULONG> content_releases() const;
  // Callbacks posted to the web view's thread, not yet run.
  [[nodiscard]] std::size_t pending() const;

  // The web view's side, on its thread. Nothing happens while no web view
  // is alive (or after its controller was closed).
  [[nodiscard]] std::unique_ptr<Resource> request(const ResourceRequest& request);
  // Whether a filter the glue added lets `uri` of `context` through.
  [[nodiscard]] bool filtered(std::wstring_view uri,
                              COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;
  // A message posted by the main frame's script; false when no handler saw it.
  bool message(std::wstring_view source, std::wstring_view json);
  // A child frame is created; its index into frames(), or nothing.
  std::optional<std::size_t> frame_created(std::wstring name);
  bool frame_message(std::size_t frame, std::wstring_view source, std::wstring_view json);
  void frame_destroyed(std::size_t frame);

  // For the fakes themselves.
  [[nodiscard]] DWORD ui_thread() const { return ui_thread_; }
  void set_ui_thread(DWORD thread) { ui_thread_ = thread; }
  void note_call(std::string_view method);
  void note_unimplemented(std::string_view method);
  void note_off_thread(std::string_view what);
  void note_content_release(ULONG left);
  void add_environment_call(EnvironmentCall call) { environment_calls_.push_back(std::move(call)); }
  std::shared_ptr<ControllerRecord> add_controller();
  std::shared_ptr<WebViewRecord> add_webview();
  std::shared_ptr<FrameRecord> add_frame(std::wstring name);
  // Runs `task` on the web view's thread as the scenario's delivery says.
  void deliver(std::function<void()> task);
  // The web view the test drives (set and cleared by the web view itself).
  void set_live_webview(void* webview) { live_webview_ = webview; }
  [[nodiscard]] void* live_webview() const { return live_webview_; }
  // Runs one posted callback (from the message window's procedure).
  void run_posted();

 private:
  Scenario scenario_;
  DWORD ui_thread_ = 0;
  std::vector<EnvironmentCall> environment_calls_;
  std::vector<std::shared_ptr<ControllerRecord>> controllers_;
  std::vector<std::shared_ptr<WebViewRecord>> webviews_;
  std::vector<std::shared_ptr<FrameRecord>> frames_;
  void* live_webview_ = nullptr;

  mutable std::mutex mutex_;  // what may be noted from any thread
  std::vector<std::string> calls_;
  std::vector<std::string> unimplemented_;
  std::vector<std::string> off_thread_;
  std::vector<ULONG> content_releases_;
  std::vector<std::function<void()>> posted_;
  HWND window_ = nullptr;  // message-only, on the web view's thread
};

// The one fake run time.
[[nodiscard]] Browser& browser();

// Stands in for the loader's CreateCoreWebView2EnvironmentWithOptions.
HRESULT STDAPICALLTYPE create_environment(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// Stands in for the loader's GetAvailableCoreWebView2BrowserVersionString:
// the fake run time's version, the one its environment reports.
HRESULT STDAPICALLTYPE available_browser_version(PCWSTR browser_folder, LPWSTR* version);

// "environment 1, deferral 2" for every kind with live objects; empty when
// everything was released.
[[nodiscard]] std::string live_report();

// Whether WebView2's filter pattern (`*` any run, `?` one character)
// matches `uri`.
[[nodiscard]] bool filter_matches(std::wstring_view pattern, std::wstring_view uri);

}  // namespace ostrel::fakes
