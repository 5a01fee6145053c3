// The desktop shell: one event loop on the main thread, the windows of the
// configuration with their web views, the application origin answered by a
// handler it is given, and the page-script command channel behind the access
// check.
//
// This header is the whole surface the rest of the host sees; the toolkit
// behind it lives in its own backend folder so another one can be added
// without touching the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::platform {

// Exit status of every failed start.
inline constexpr int kFailureExitStatus = 101;

// A failure with a description, as the operations below report it.
struct Failure {
  std::string description;
};

// Success, or what went wrong.
using Outcome = std::optional<Failure>;

// An sRGB colour with alpha, 8 bits a channel.
struct Colour {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Colour&) const = default;
};

// What the shell needs of one window record.
struct WindowSpec {
  std::string label;          // names the window for the access check
  bool create = true;         // created when the loop is ready
  std::string start_address;  // "index.html" stands for the origin's root
  std::string title;
  double width = 800.0;  // content area, logical pixels
  double height = 600.0;
  std::optional<double> x;
  std::optional<double> y;
  bool centered = false;
  bool resizable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool decorations = true;
  bool focus = true;
  bool zoom_hotkeys = false;  // off: the page's zoom never changes
  // On: the window takes no drop for its page. A file or link dropped on a
  // web view is loaded in place of the page, which asks for no drop at all.
  bool host_handles_drops = true;
  // What the window shows until its page has painted; absent, the web view's
  // own default.
  std::optional<Colour> background;
};

// Straight RGBA, 8 bits a channel, rows top first; the pixels stay owned by
// whoever made the record.
struct IconPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

// One command call of page script as the access check sees it. Whether the
// calling page is the host's own is the check's to decide, from `page_url`.
struct CommandCall {
  std::string_view command;       // the key as the page named it, every byte
  std::string_view window_label;  // the window that shows the calling page
  std::string_view webview_label;
  std::string_view page_url;  // the calling frame's address
};

// The access check with the command dispatch behind it: the text the call is
// answered with (an error message; this host runs no commands of its own).
using CommandAnswer = std::function<std::string(const CommandCall&)>;

// One header of a request or an answer.
struct HttpHeader {
  std::string name;
  std::string value;
};

// A request of the application origin as the shell read it off the web view.
struct OriginRequest {
  std::string uri;  // the full address, e.g. "ostrel://localhost/assets/geo.json?x"
  std::string method;
  std::vector<HttpHeader> headers;
};

// Bytes of an answer's body with whatever owns them, so that they reach the
// web view without a copy.
struct BodyBytes {
  std::span<const std::uint8_t> bytes;
  std::shared_ptr<const void> owner;
};

// What the shell hears of the web view reading one body. Each is optional and
// runs on the main thread.
struct ReaderEvents {
  // After each read that took bytes or met the end: how many bytes handed
  // over are still unread.
  std::function<void(std::size_t unread)> drained;
  // The web view let go of the body: nothing more will be read.
  std::function<void()> gone;
};

// Where the answer to one request goes. Used on the main thread only; the
// shell releases it there too, whichever thread drops it last.
class AnswerSink {
 public:
  virtual ~AnswerSink() = default;

  // Once, before any body byte: the status, the headers in the order they
  // are to be sent and the whole body's length; the reader is reported to
  // `events` from then on.
  virtual void head(int status, std::span<const HttpHeader> headers, std::size_t length,
                    ReaderEvents events) = 0;
  // More of the body, to be read after what came before.
  virtual void piece(BodyBytes bytes) = 0;
  // The body is complete: reads return what is left, then the end.
  virtual void end() = 0;
  // The body cannot be completed: once what came is read, the read fails.
  virtual void fail() = 0;

 protected:
  AnswerSink() = default;
  AnswerSink(const AnswerSink&) = default;
  AnswerSink& operator=(const AnswerSink&) = default;
};

// Work for the shell's threads.
using Job = std::function<void()>;

// The shell's asynchronous run time as a request handler uses it; both may
// be called from any thread.
struct RunTime {
  std::function<void(Job)> on_worker;  // queued on a worker thread; returns at once
  std::function<void(Job)> on_main;    // runs on the main thread, at once when called there
};

// Answers one request of the application origin. Called on the main thread,
// it should only hand the work on and return.
using RequestHandler =
    std::function<void(OriginRequest request, std::shared_ptr<AnswerSink> sink, const RunTime&)>;

class Application;

// Everything the build takes from the application context. `keep_alive`
// owns what the other members point into, for the rest of the run.
struct ShellConfig {
  std::string identifier;  // names the web view's data folder
  std::string display_name;
  std::string version;
  std::vector<WindowSpec> windows;
  std::optional<IconPixels> default_icon;
  RequestHandler answer_request;
  // Runs once when the windows exist, before the setup hook: the set-up step
  // of what answers the requests.
  std::function<void(Application&)> setup_step;
  CommandAnswer answer_command;
  std::shared_ptr<const void> keep_alive;
};

// Releases an application; defined with the backend, which alone knows it.
struct ApplicationDeleter {
  void operator()(Application* application) const;
};
using ApplicationPtr = std::unique_ptr<Application, ApplicationDeleter>;

// Called once, on the main thread, after the windows exist and the
// configuration's set-up step has run.
using SetupHook = std::function<Outcome(Application&)>;

// How this build of the shell behaves where tests need a seam. Users' program
// takes the defaults; only test and benchmark executables change them, so no
// environment variable or argument reaches any of this.
struct ShellOptions {
  // The web-view library loaded at run time.
  std::string webview_library = "libwebkit2gtk-4.1.so.0";
  // Lets a WebDriver session drive the main window.
  bool allow_automation = false;
};

// Operation 1: the shell's defaults (no menu, no tray, no event handler of the
// program's, no commands of its own).
class Builder {
 public:
  Builder() = default;
  explicit Builder(ShellOptions options) : options_(std::move(options)) {}

  // Operation 2: replaces the default hook, which is released.
  Builder& setup(SetupHook hook) {
    hook_ = std::move(hook);
    return *this;
  }

  [[nodiscard]] const ShellOptions& options() const { return options_; }
  [[nodiscard]] SetupHook take_hook() && { return std::move(hook_); }

 private:
  ShellOptions options_;
  SetupHook hook_ = [](Application&) -> Outcome { return std::nullopt; };
};

// Operation 3: creates the event loop on the calling thread, probes for the
// web-view run time, registers and initialises the built-in modules.
[[nodiscard]] std::variant<ApplicationPtr, Failure> build(Builder builder, ShellConfig config);

// Operation 4: runs the loop on the calling thread. The process ends inside:
// with status 0 once the last window is closed, or 101 when the set-up fails.
[[noreturn]] void run(ApplicationPtr application);

// The application origin as the window names it: scheme "://" host.
[[nodiscard]] std::string_view application_origin();

}  // namespace ostrel::platform
