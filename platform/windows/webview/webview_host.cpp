#include "webview_host.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "channel.hpp"
#include "channel_message.hpp"
#include "channel_script.hpp"
#include "com.hpp"
#include "origin_requests.hpp"

namespace ostrel::platform {
namespace {

// A step that gave success but no object failed all the same.
HRESULT outcome(HRESULT result, const void* object) {
  if (FAILED(result)) return result;
  return object != nullptr ? S_OK : E_POINTER;
}

// Everything one web view is made of, shared with the web view's handlers,
// which hold it weakly: a host that is gone, or closed, answers nothing.
// Main thread only.
class HostState : public std::enable_shared_from_this<HostState> {
 public:
  HostState(WebViewRequest request, std::function<void(Outcome)> done)
      : request_(std::move(request)), done_(std::move(done)) {
    answering_.origin = utf16_lossy(request_.origin);
    answering_.origin_utf8 = request_.origin;
    answering_.handler = request_.answer_request;
    answering_.run_time = request_.run_time;
    answering_.open = open_;
  }

  void start(CreateEnvironmentFn create) {
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [weak = weak_from_this()](HRESULT result, ICoreWebView2Environment* environment) {
          if (auto self = weak.lock()) self->on_environment(result, environment);
          return S_OK;
        });
    const wchar_t* folder =
        request_.user_data_folder ? request_.user_data_folder->c_str() : nullptr;
    const HRESULT started =
        create == nullptr ? E_POINTER : create(nullptr, folder, nullptr, handler.get());
    if (FAILED(started)) fail("creating the web view environment", started);
  }

  void resize(const RECT& client) {
    if (*open_ && controller_) controller_->put_Bounds(client);
  }

  // Nothing more is answered or reported after this.
  void close() {
    if (!*open_) return;
    *open_ = false;
    done_ = nullptr;
    release();
  }

 private:
  enum class Stage : std::uint8_t { starting, running };

  // Reports the failure of `step` once; the web view is given up.
  void fail(std::string_view step, HRESULT result) {
    if (!*open_ || stage_ != Stage::starting) return;
    *open_ = false;
    auto done = std::exchange(done_, nullptr);
    release();
    // Last: the caller may drop the host from here.
    if (done) done(Failure{std::string(step) + " failed: " + hresult_text(result)});
  }

  void release() {
    answering_.environment.reset();
    webview_.reset();
    environment_.reset();
    if (auto controller = std::exchange(controller_, nullptr)) controller->Close();
  }

  // True when `step` went well; else its failure is reported.
  bool check(std::string_view step, HRESULT result) {
    if (SUCCEEDED(result)) return true;
    fail(step, result);
    return false;
  }
  // The same for a step that gives an object.
  bool check(std::string_view step, HRESULT result, const void* object) {
    return check(step, outcome(result, object));
  }

  void on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (!*open_) return;
    if (!check("creating the web view environment", result, environment)) return;
    environment_ = ComPtr(environment);
    answering_.environment = environment_;
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [weak = weak_from_this()](HRESULT result, ICoreWebView2Controller* controller) {
          auto self = weak.lock();
          if (self && *self->open_) {
            self->on_controller(result, controller);
          } else if (SUCCEEDED(result) && controller != nullptr) {
            // Made for a host that is gone: it must not stay in the window.
            controller->Close();
          }
          return S_OK;
        });
    // Held here too: the web view may complete the step inside the call,
    // and the host may be closed from there.
    const ComPtr<ICoreWebView2Environment> held = environment_;
    check("creating the web view controller",
          held->CreateCoreWebView2Controller(request_.window, handler.get()));
  }

  void on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    if (!check("creating the web view controller", result, controller)) return;
    controller_ = ComPtr(controller);
    const HRESULT got = controller_->get_CoreWebView2(webview_.put());
    if (!check("getting the web view", got, webview_.get())) return;
    if (set_up_view() && set_up_origin() && set_up_channel()) add_script();
  }

  bool set_up_view() {
    if (!request_.zoom_hotkeys) {
      // The zoom keys, Ctrl+wheel and pinching all leave the page at 100 %:
      // it offers a text size of its own instead.
      ComPtr<ICoreWebView2Settings> settings;
      const HRESULT got = webview_->get_Settings(settings.put());
      if (!check("getting the web view's settings", got, settings.get()) ||
          !check("turning off the zoom keys", settings->put_IsZoomControlEnabled(FALSE))) {
        return false;
      }
      if (auto pinch = settings.query<ICoreWebView2Settings5>(IID_ICoreWebView2Settings5)) {
        if (!check("turning off pinch zoom", pinch->put_IsPinchZoomEnabled(FALSE))) return false;
      }
    }
    if (request_.host_handles_drops) {
      // A file or link dropped on the web view would be loaded in place of
      // the page, which takes no drop at all.
      if (auto drops = controller_.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4)) {
        if (!check("turning off drops", drops->put_AllowExternalDrop(FALSE))) return false;
      }
    }
    if (request_.background) {
      if (auto painted =
              controller_.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
        // The web view takes a colour that is either opaque or fully
        // transparent.
        const Colour& colour = *request_.background;
        const COREWEBVIEW2_COLOR value{static_cast<BYTE>(colour.a == 0 ? 0 : 255), colour.r,
                                       colour.g, colour.b};
        if (!check("setting the background colour", painted->put_DefaultBackgroundColor(value))) {
          return false;
        }
      }
    }
    RECT client{};
    if (GetClientRect(request_.window, &client) == 0) {
      const DWORD error = GetLastError();
      fail("reading the window's client area", error != 0 ? HRESULT_FROM_WIN32(error) : E_HANDLE);
      return false;
    }
    return check("placing the web view", controller_->put_Bounds(client)) &&
           check("showing the web view", controller_->put_IsVisible(TRUE));
  }

  bool set_up_origin() {
    const std::wstring filter = answering_.origin + L"/*";
    if (!check("filtering the application origin's requests",
               webview_->AddWebResourceRequestedFilter(filter.c_str(),
                                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL))) {
      return false;
    }
    auto handler = make_callback<ICoreWebView2WebResourceRequestedEventHandler>(
        IID_ICoreWebView2WebResourceRequestedEventHandler,
        [weak = weak_from_this()](ICoreWebView2* /*sender*/,
                                  ICoreWebView2WebResourceRequestedEventArgs* args) {
          auto self = weak.lock();
          return self ? answer_origin_request(self->answering_, args) : S_OK;
        });
    EventRegistrationToken token{};
    return check("answering the application origin's requests",
                 webview_->add_WebResourceRequested(handler.get(), &token));
  }

  bool set_up_channel() {
    // The main frame's messages come from the web view itself, with the
    // frame's address; the reply goes back to the main frame alone.
    auto main_frame = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
        IID_ICoreWebView2WebMessageReceivedEventHandler,
        [weak = weak_from_this()](ICoreWebView2* /*sender*/,
                                  ICoreWebView2WebMessageReceivedEventArgs* args) {
          auto self = weak.lock();
          if (!self || !self->webview_) return S_OK;
          ComPtr<ICoreWebView2> webview = self->webview_;
          self->on_message(
              args, [&webview](const wchar_t* reply) { webview->PostWebMessageAsJson(reply); });
          return S_OK;
        });
    EventRegistrationToken token{};
    if (!check("listening to the page's messages",
               webview_->add_WebMessageReceived(main_frame.get(), &token))) {
      return false;
    }

    // Each child frame's messages come from that frame, and are answered to
    // it. A web view without frames of this kind gives them no channel.
    auto frames = webview_.query<ICoreWebView2_4>(IID_ICoreWebView2_4);
    if (!frames) return true;
    auto created = make_callback<ICoreWebView2FrameCreatedEventHandler>(
        IID_ICoreWebView2FrameCreatedEventHandler,
        [weak = weak_from_this()](ICoreWebView2* /*sender*/,
                                  ICoreWebView2FrameCreatedEventArgs* args) {
          auto self = weak.lock();
          if (self && *self->open_ && args != nullptr) self->on_frame(args);
          return S_OK;
        });
    return check("listening for the page's frames",
                 frames->add_FrameCreated(created.get(), &token));
  }

  void on_frame(ICoreWebView2FrameCreatedEventArgs* args) {
    ComPtr<ICoreWebView2Frame> frame;
    if (FAILED(args->get_Frame(frame.put())) || !frame) return;
    auto messages = frame.query<ICoreWebView2Frame2>(IID_ICoreWebView2Frame2);
    if (!messages) return;
    // The handler reaches its frame through the event's sender, so that the
    // frame and its handler do not hold each other.
    auto handler = make_callback<ICoreWebView2FrameWebMessageReceivedEventHandler>(
        IID_ICoreWebView2FrameWebMessageReceivedEventHandler,
        [weak = weak_from_this()](ICoreWebView2Frame* sender,
                                  ICoreWebView2WebMessageReceivedEventArgs* args) {
          auto self = weak.lock();
          if (!self || sender == nullptr) return S_OK;
          auto frame = ComPtr(sender).query<ICoreWebView2Frame2>(IID_ICoreWebView2Frame2);
          if (!frame) return S_OK;
          self->on_message(args,
                           [&frame](const wchar_t* reply) { frame->PostWebMessageAsJson(reply); });
          return S_OK;
        });
    EventRegistrationToken token{};
    messages->add_WebMessageReceived(handler.get(), &token);
  }

  // One call of the channel script, answered through `reply`.
  template <class Reply>
  void on_message(ICoreWebView2WebMessageReceivedEventArgs* args, const Reply& reply) {
    if (!*open_ || args == nullptr) return;
    CoTaskString json;
    if (FAILED(args->get_WebMessageAsJson(json.put())) || json.get() == nullptr) return;
    // The calling frame's address as the web view knows it; none, and the
    // access check refuses the call.
    CoTaskString source;
    std::string frame_url;
    if (SUCCEEDED(args->get_Source(source.put()))) {
      frame_url = utf8_exact(source.view()).value_or(std::string());
    }
    const std::optional<ScriptCall> call = read_script_call(utf8_lossy(json.view()), frame_url);
    if (!call) return;  // not the script's: nothing could take an answer
    static const CommandAnswer kNoCheck;
    const std::string answer =
        answer_channel_call(call->message, request_.window_label,
                            request_.answer_command ? *request_.answer_command : kNoCheck);
    if (!*open_) return;
    const std::wstring text = utf16_lossy(script_reply(call->seq, answer));
    reply(text.c_str());
  }

  // The channel script must be in place before the first page runs: the
  // start address is opened once the web view has taken it.
  void add_script() {
    const std::wstring script = utf16_lossy(webview_channel_script());
    auto handler = make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [weak = weak_from_this()](HRESULT result, LPCWSTR /*id*/) {
          auto self = weak.lock();
          if (self && *self->open_) self->on_script_added(result);
          return S_OK;
        });
    const ComPtr<ICoreWebView2> held = webview_;  // as for the controller
    check("adding the command channel's script",
          held->AddScriptToExecuteOnDocumentCreated(script.c_str(), handler.get()));
  }

  void on_script_added(HRESULT result) {
    if (stage_ != Stage::starting || !check("adding the command channel's script", result)) {
      return;
    }
    const std::wstring uri = utf16_lossy(request_.start_uri);
    if (!check("opening the start address", webview_->Navigate(uri.c_str()))) return;
    stage_ = Stage::running;
    // Last: the caller may drop the host from here.
    if (auto done = std::exchange(done_, nullptr)) done(std::nullopt);
  }

  WebViewRequest request_;
  std::function<void(Outcome)> done_;
  Stage stage_ = Stage::starting;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
  OriginAnswering answering_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
};

class Host final : public WebViewHost {
 public:
  explicit Host(std::shared_ptr<HostState> state) : state_(std::move(state)) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  ~Host() override { state_->close(); }

  void resize(const RECT& client) override { state_->resize(client); }
  void close() override { state_->close(); }

 private:
  std::shared_ptr<HostState> state_;
};

}  // namespace

std::unique_ptr<WebViewHost> WebViewHost::start(CreateEnvironmentFn create, WebViewRequest request,
                                                std::function<void(Outcome)> done) {
  auto state = std::make_shared<HostState>(std::move(request), std::move(done));
  auto host = std::make_unique<Host>(state);
  state->start(create);
  return host;
}

}  // namespace ostrel::platform
