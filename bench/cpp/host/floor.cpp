// The floor for the start-up benchmark: the least a GTK window with a WebKitGTK
// view can do (one tiny page, no asset table, no context thread), driven by
// WebDriver exactly as the program's automation build is.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

GtkWidget* view = nullptr;

WebKitWebView* give_view(WebKitAutomationSession* /*session*/, gpointer /*data*/) {
  return WEBKIT_WEB_VIEW(view);
}

void automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                        gpointer /*data*/) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "floor");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(give_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                 "is-controlled-by-automation", TRUE, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  // The page notes its own load event: navigation timing is not kept for
  // a document loaded from a string.
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><p>.</p><script>addEventListener('load', () => {"
                            "window.loadedAt = performance.timeOrigin + performance.now();"
                            "});</script>",
                            "about:blank");
  gtk_main();
  g_object_unref(context);
  return 0;
}
