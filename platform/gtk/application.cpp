#include "application.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

#include "allocator.hpp"
#include "channel.hpp"
#include "data_folder.hpp"
#include "dialog.hpp"
#include "fatal_log.hpp"
#include "languages.hpp"
#include "origin.hpp"

namespace ostrel::platform {

struct Application::Window {
  Application* app = nullptr;
  std::string label;
  bool zoom_hotkeys = false;
  GtkWidget* widget = nullptr;  // GTK's own top-level list keeps it alive
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitUserContentManager> content;
};

namespace {

// Keeps the page's zoom at 100 %: the zoom keys, Ctrl+wheel and gestures all
// end here, and the page offers a text size of its own instead.
void keep_zoom(GObject* object, GParamSpec* /*spec*/, gpointer data) {
  const auto* api = static_cast<const WebKitApi*>(data);
  auto* view = reinterpret_cast<WebKitWebView*>(object);
  if (api->webkit_web_view_get_zoom_level(view) != 1.0) {
    api->webkit_web_view_set_zoom_level(view, 1.0);
  }
}

// A string member with every byte it holds: a NUL inside stays part of it.
std::optional<std::string> js_string_property(const WebKitApi& api, JSCValue* object,
                                              const char* name) {
  auto value = adopt(api.jsc_value_object_get_property(object, name));
  if (!value || !api.jsc_value_is_string(value.get())) return std::nullopt;
  GBytesPtr bytes(api.jsc_value_to_string_as_bytes(value.get()));
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data != nullptr ? data : "", size);
}

bool js_true_property(const WebKitApi& api, JSCValue* object, const char* name) {
  auto value = adopt(api.jsc_value_object_get_property(object, name));
  return value && api.jsc_value_is_boolean(value.get()) && api.jsc_value_to_boolean(value.get());
}

gboolean on_channel_message(WebKitUserContentManager* /*content*/, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<Application::Window*>(data);
  const Application& app = *window->app;
  const WebKitApi& api = *app.api();
  ChannelMessage message;
  if (api.jsc_value_is_object(value)) {
    message.is_object = js_true_property(api, value, "object");
    message.command = js_string_property(api, value, "cmd");
    message.frame_url = js_string_property(api, value, "url").value_or(std::string());
  }
  const std::string answer =
      answer_channel_call(message, window->label, app.config().answer_command);
  // As a string value built from its bytes, so a NUL of the key survives.
  GBytesPtr bytes(g_bytes_new(answer.data(), answer.size()));
  auto text =
      adopt(api.jsc_value_new_string_from_bytes(api.jsc_value_get_context(value), bytes.get()));
  api.webkit_script_message_reply_return_value(reply, text.get());
  return TRUE;
}

GObjectPtr<GdkPixbuf> icon_pixbuf(const IconPixels& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
    return nullptr;
  }
  // The pixels are constant data of the program: no copy is made.
  GBytesPtr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  return adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
}

// major.minor.micro of the version text, missing parts 0.
void version_parts(std::string_view text, guint64 parts[3]) {
  for (int i = 0; i < 3; ++i) {
    parts[i] = 0;
    const auto dot = text.find('.');
    const std::string piece(text.substr(0, dot));
    parts[i] = g_ascii_strtoull(piece.c_str(), nullptr, 10);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

Application::Application(ShellOptions options, SetupHook hook, ShellConfig config,
                         const WebKitApi* api, std::string unavailable)
    : options_(std::move(options)),
      hook_(std::move(hook)),
      config_(std::move(config)),
      api_(api),
      unavailable_(std::move(unavailable)),
      modules_(builtin_modules({})),
      pool_(default_worker_count()) {
  scheme_.api = api_;
  scheme_.origin = std::string(application_origin());
  scheme_.handler = &config_.answer_request;
  scheme_.run_time = {
      .on_worker = [this](Job job) { pool_.spawn(std::move(job)); },
      .on_main = [](Job job) { invoke_on(nullptr, std::move(job)); },
  };
}

Application::~Application() {
  for (auto& window : windows_) {
    if (window->widget != nullptr) {
      g_signal_handlers_disconnect_by_data(window->widget, window.get());
      gtk_widget_destroy(window->widget);
    }
  }
}

WebKitWebView* Application::main_view() const {
  for (const auto& window : windows_) {
    if (window->view != nullptr) return window->view;
  }
  return nullptr;
}

Outcome Application::ensure_web_context() {
  if (context_) return std::nullopt;
  const WebKitApi& api = *api_;
  const GType context_type = api.webkit_web_context_get_type();

  // The profile, and with it the page's local storage, lives in a folder of
  // the application's own, its cache in one of the same name among the
  // user's caches; without a data folder the web view keeps its default
  // profile.
  const ProfileFolders folders = profile_folders(config_.identifier);
  GObjectPtr<WebKitWebsiteDataManager> manager;
  const GType manager_type = api.webkit_website_data_manager_get_type();
  switch (folders.state) {
    case ProfileFolders::Data::usable:
      manager = adopt(static_cast<WebKitWebsiteDataManager*>(g_object_new(
          manager_type, "base-data-directory", folders.data.c_str(), "base-cache-directory",
          folders.cache ? folders.cache->c_str() : nullptr, nullptr)));
      break;
    case ProfileFolders::Data::unwritable:
      // The web view would fail every write of local storage without a
      // word; this run keeps its profile in memory, and the page works.
      std::fprintf(stderr, "%s\n", unwritable_folder_message(folders.data).c_str());
      manager = adopt(static_cast<WebKitWebsiteDataManager*>(
          g_object_new(manager_type, "is-ephemeral", TRUE, nullptr)));
      break;
    case ProfileFolders::Data::unavailable:
      break;
  }
  context_ = adopt(static_cast<WebKitWebContext*>(
      manager ? g_object_new(context_type, "website-data-manager", manager.get(), nullptr)
              : g_object_new(context_type, nullptr)));
  if (!context_) return Failure{"the web context could not be created"};

  const std::string scheme(kOriginScheme);
  api.webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), handle_scheme_request,
                                             &scheme_, nullptr);
  // CORS-enabled so the page may fetch its data files. Never "local": WebKit
  // refuses local storage to local origins. Not "secure" either: the origin
  // keeps its plain scheme on every run.
  api.webkit_security_manager_register_uri_scheme_as_cors_enabled(
      api.webkit_web_context_get_security_manager(context_.get()), scheme.c_str());

  // The page's locale (digit grouping, collation) is the user's, and never
  // the C locale's.
  const std::vector<std::string> languages = user_web_languages();
  std::vector<const char*> language_list;
  for (const auto& language : languages) language_list.push_back(language.c_str());
  language_list.push_back(nullptr);
  api.webkit_web_context_set_preferred_languages(context_.get(), language_list.data());

  if (options_.allow_automation) {
    api.webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }
  return std::nullopt;
}

Outcome Application::create_window(const WindowSpec& spec) {
  const WebKitApi& api = *api_;
  if (auto failure = ensure_web_context()) return failure;

  auto window = std::make_unique<Window>();
  window->app = this;
  window->label = spec.label;
  window->zoom_hotkeys = spec.zoom_hotkeys;

  // The native window first, then its web view.
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (widget == nullptr) return Failure{"the window could not be created"};
  window->widget = widget;
  GtkWindow* gtk_window = GTK_WINDOW(widget);
  gtk_window_set_title(gtk_window, spec.title.c_str());
  gtk_window_set_default_size(gtk_window, static_cast<int>(spec.width),
                              static_cast<int>(spec.height));
  gtk_window_set_resizable(gtk_window, spec.resizable);
  gtk_window_set_position(gtk_window, spec.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  if (spec.x && spec.y) {
    gtk_window_move(gtk_window, static_cast<int>(*spec.x), static_cast<int>(*spec.y));
  }
  gtk_window_set_decorated(gtk_window, spec.decorations);
  gtk_window_set_focus_on_map(gtk_window, spec.focus);
  if (config_.default_icon) {
    if (auto icon = icon_pixbuf(*config_.default_icon)) gtk_window_set_icon(gtk_window, icon.get());
  }

  window->content = adopt(static_cast<WebKitUserContentManager*>(
      g_object_new(api.webkit_user_content_manager_get_type(), nullptr)));
  const std::string handler(kChannelHandler);
  const std::string world(kChannelWorld);
  if (!api.webkit_user_content_manager_register_script_message_handler_with_reply(
          window->content.get(), handler.c_str(), world.c_str())) {
    gtk_widget_destroy(widget);
    return Failure{"the command channel could not be registered"};
  }
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(window->content.get(), signal.c_str(), G_CALLBACK(on_channel_message),
                   window.get());
  const std::string script(channel_world_script());
  WebKitUserScript* user_script = api.webkit_user_script_new_for_world(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
  api.webkit_user_content_manager_add_script(window->content.get(), user_script);
  api.webkit_user_script_unref(user_script);

  auto* view = static_cast<WebKitWebView*>(
      g_object_new(api.webkit_web_view_get_type(), "web-context", context_.get(),
                   "user-content-manager", window->content.get(), "is-controlled-by-automation",
                   static_cast<gboolean>(options_.allow_automation), nullptr));
  if (view == nullptr) {
    gtk_widget_destroy(widget);
    return Failure{"the web view could not be created"};
  }
  window->view = view;
  if (spec.background) {
    const auto& [r, g, b, a] = *spec.background;
    const GdkRGBA colour{r / 255.0, g / 255.0, b / 255.0, a / 255.0};
    api.webkit_web_view_set_background_color(view, &colour);
  }
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));  // the window owns it now
  if (spec.host_handles_drops) {
    // The web view makes itself a drop target when it is built, and a file
    // or link dropped on it replaces the page. Without a target the drop is
    // refused before it reaches the page, and the pointer shows that.
    gtk_drag_dest_unset(GTK_WIDGET(view));
  }
  if (!spec.zoom_hotkeys) {
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(keep_zoom),
                     const_cast<WebKitApi*>(api_));
  }

  g_signal_connect(widget, "destroy", G_CALLBACK(on_window_destroy), window.get());
  if (spec.maximized) gtk_window_maximize(gtk_window);
  if (spec.fullscreen) gtk_window_fullscreen(gtk_window);
  if (spec.visible) gtk_widget_show_all(widget);

  const std::string uri = start_uri(scheme_.origin, spec.start_address);
  api.webkit_web_view_load_uri(view, uri.c_str());
  windows_.push_back(std::move(window));
  return std::nullopt;
}

Outcome Application::on_ready() {
  // R1 and R2: each window to be created, in the order of the list; without
  // the run time the dialog comes instead of the first web view.
  for (const auto& spec : config_.windows) {
    if (!spec.create) continue;
    if (api_ == nullptr) {
      show_missing_runtime_dialog();
      return Failure{"the web view run time is not available: " + unavailable_};
    }
    if (auto failure = create_window(spec)) return failure;
  }
  // R3: the configuration's own set-up step, then the program's hook.
  if (config_.setup_step) config_.setup_step(*this);
  if (hook_) return hook_(*this);
  return std::nullopt;
}

void Application::window_destroyed(Window* window) {
  std::erase_if(windows_, [window](const auto& held) { return held.get() == window; });
  // E3: nothing of the program's is asked; the loop ends with code 0.
  if (windows_.empty()) gtk_main_quit();
}

void Application::on_window_destroy(GtkWidget* /*widget*/, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->widget = nullptr;
  window->view = nullptr;
  window->app->window_destroyed(window);
}

void Application::on_automation_started(WebKitWebContext* /*context*/,
                                        WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<Application*>(data);
  const WebKitApi& api = *app->api_;
  WebKitApplicationInfo* info = api.webkit_application_info_new();
  api.webkit_application_info_set_name(info, app->config_.display_name.c_str());
  guint64 parts[3];
  version_parts(app->config_.version, parts);
  api.webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
  api.webkit_automation_session_set_application_info(session, info);
  api.webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), app);
}

WebKitWebView* Application::on_create_web_view(WebKitAutomationSession* /*session*/,
                                               gpointer data) {
  return static_cast<Application*>(data)->main_view();
}

void ApplicationDeleter::operator()(Application* application) const {
  std::unique_ptr<Application> owned(application);
}

std::variant<ApplicationPtr, Failure> build(Builder builder, ShellConfig config) {
  if (!config.answer_request) return Failure{"the configuration has no request handler"};
  // The program name and window class are the identifier, which also names
  // the desktop entry and the icon, so that a dock matches the window to
  // them. The name must be set before GTK starts; starting, GTK sets the
  // class to the name with a capital first letter, so the class comes after.
  if (!config.identifier.empty()) g_set_prgname(config.identifier.c_str());
  // Before GTK, the web view and the workers start threads of their own.
  keep_allocator_thresholds();
  // The event loop belongs to the thread that builds it: this one.
  if (!gtk_init_check(nullptr, nullptr)) return Failure{"the display could not be opened"};
  if (!config.identifier.empty()) gdk_set_program_class(config.identifier.c_str());

  // Asked once: whether the web-view run time is installed, and its version.
  ShellOptions options = builder.options();
  const WebKitApi* api = nullptr;
  std::string unavailable;
  auto loaded = load_webkit(options.webview_library);
  if (auto* found = std::get_if<const WebKitApi*>(&loaded)) {
    api = *found;
    end_on_webview_failure();
  } else {
    unavailable = std::get<WebKitUnavailable>(loaded).reason;
  }

  SetupHook hook = std::move(builder).take_hook();
  ApplicationPtr app(std::make_unique<Application>(std::move(options), std::move(hook),
                                                   std::move(config), api, std::move(unavailable))
                         .release());
  if (auto failure = app->initialise_modules()) return *failure;
  return app;
}

namespace {

gboolean ready(gpointer data) {
  auto* app = static_cast<Application*>(data);
  if (auto failure = app->on_ready()) {
    std::fprintf(stderr, "failed to set up the application: %s\n", failure->description.c_str());
    app->fail_run();
    gtk_main_quit();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void run(ApplicationPtr application) {
  g_idle_add_full(G_PRIORITY_HIGH, ready, application.get(), nullptr);
  gtk_main();
  const int status = application->exit_status();
  std::fflush(stderr);
  if (status != 0) {
    // A failed start releases what it built, newest first, before it ends.
    application.reset();
    std::exit(status);
  }
  // E4: the loop has ended; the process ends without releasing the shell's
  // application, and nothing is saved on the native side.
  static_cast<void>(application.release());
  std::exit(0);
}

}  // namespace ostrel::platform
