/*
 * Translates the application context's configuration into the shell's types. Window settings
 * become window specs, and each command call is checked against the permission authority. Each
 * origin request goes to the serving layer with the shell's sink wrapped. SinkAdapter turns the
 * serving layer's head, piece, end and fail calls into the shell sink's, so an answer flows from
 * the answerer through the adapter to the shell.
 */
#include "shell_adapter.hpp"

#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::host {
namespace {

// The shell's sink as the serving layer writes to it. Decoded bytes are
// handed on with their buffer as owner, never copied.
class SinkAdapter final : public serve::AnswerSink {
 public:
  // Holds the shell's sink by shared pointer, so the sink stays alive as long as the answerer
  // keeps the adapter.
  explicit SinkAdapter(std::shared_ptr<platform::AnswerSink> sink) : sink_(std::move(sink)) {}

  // Headers are copied into the shell's form. The reader's drained and gone callbacks are moved
  // across unchanged.
  void head(int status, const std::vector<serve::Header>& headers, std::size_t length,
            serve::ReaderEvents events) override {
    std::vector<platform::HttpHeader> list;
    list.reserve(headers.size());
    for (const serve::Header& header : headers) list.push_back({header.name, header.value});
    sink_->head(status, list, length, {std::move(events.drained), std::move(events.gone)});
  }
  void piece(assets::Bytes bytes) override {
    // The bytes are moved into a shared block. The span points into it, and the same pointer goes
    // along as owner, so the shell can keep the piece after this call returns.
    auto owned = std::make_shared<const assets::Bytes>(std::move(bytes));
    sink_->piece({std::span(owned->data(), owned->size()), owned});
  }
  void end() override { sink_->end(); }
  void fail() override { sink_->fail(); }

 private:
  std::shared_ptr<platform::AnswerSink> sink_;
};

}  // namespace

platform::WindowSpec window_spec(const config::WindowSettings& settings) {
  platform::WindowSpec spec;
  spec.label = settings.label;
  spec.create = settings.created_at_start;
  // A path inside the app is given with forward slashes; an outside address passes through as its
  // URL.
  spec.start_address = std::visit(
      [](const auto& address) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(address)>, config::AppPath>) {
          return address.path.generic_string();
        } else {
          return address.url;
        }
      },
      settings.start_address);
  spec.title = settings.title;
  spec.width = settings.width;
  spec.height = settings.height;
  spec.x = settings.left;
  spec.y = settings.top;
  spec.centered = settings.centred;
  spec.resizable = settings.resizable;
  spec.maximized = settings.maximised;
  spec.fullscreen = settings.full_screen;
  spec.visible = settings.visible;
  spec.decorations = settings.system_frame;
  spec.focus = settings.focused_at_creation;
  spec.zoom_hotkeys = settings.zoom_keys;
  spec.host_handles_drops = settings.host_handles_drag_drop;
  // The default is set first and overwritten only when the settings name a colour.
  spec.background = kFirstPaintColour;
  if (const auto& own = settings.background_colour) {
    spec.background = platform::Colour{own->r, own->g, own->b, own->a};
  }
  return spec;
}

std::string answer_command(const config::PermissionAuthority& authority, std::string_view origin,
                           const platform::CommandCall& call) {
  // The page's origin is classed by the access tables' own rule, from the
  // address of the frame that called.
  const config::CallingPage page{
      .origin = config::classify_page_origin(call.page_url, origin),
      .url = std::string(call.page_url),
      .window_label = std::string(call.window_label),
      .webview_label = std::string(call.webview_label),
  };
  const config::AccessDecision decision = authority.check(call.command, page);
  // A refusal uses the check's own error when it has one, otherwise the generic not-allowed
  // message. A permitted call still gets not found, since no command runs here.
  if (decision.verdict == config::Verdict::refused) {
    return decision.error.empty() ? config::not_allowed_message(call.command) : decision.error;
  }
  return config::not_found_message(call.command);
}

platform::RequestHandler request_handler(std::shared_ptr<const serve::Answering> answering) {
  return [answering = std::move(answering)](platform::OriginRequest request,
                                            std::shared_ptr<platform::AnswerSink> sink,
                                            const platform::RunTime& run_time) {
    // The shell's request is taken by value, so its fields are moved rather than copied.
    serve::Request own{.uri = std::move(request.uri), .method = std::move(request.method)};
    own.headers.reserve(request.headers.size());
    for (auto& header : request.headers) {
      own.headers.push_back({std::move(header.name), std::move(header.value)});
    }
    // A fresh adapter wraps each request's sink. The worker and main-thread runners are passed
    // through in the serving layer's terms.
    answering->answer(std::move(own), std::make_shared<SinkAdapter>(std::move(sink)),
                      {run_time.on_worker, run_time.on_main});
  };
}

}  // namespace ostrel::host
