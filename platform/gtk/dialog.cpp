#include "dialog.hpp"

#include <gtk/gtk.h>

#include <string>

#include "gobject.hpp"
#include "missing_runtime.hpp"

namespace ostrel::platform {
namespace {

gboolean open_link(GtkLabel* label, const gchar* uri, gpointer /*unused*/) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(label));
  GError* error = nullptr;
  // The dialog stays open whether the link could be opened or not.
  if (!gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, uri,
                              GDK_CURRENT_TIME, &error)) {
    g_clear_error(&error);
  }
  return TRUE;
}

void connect_links(GtkWidget* widget, gpointer data) {
  if (GTK_IS_LABEL(widget)) {
    g_signal_connect(widget, "activate-link", G_CALLBACK(open_link), data);
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_foreach(GTK_CONTAINER(widget), connect_links, data);
  }
}

}  // namespace

void show_missing_runtime_dialog() {
  WidgetPtr dialog(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, nullptr));
  const std::string title(kMissingRuntimeTitle);
  gtk_window_set_title(GTK_WINDOW(dialog.get()), title.c_str());
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog.get()), missing_runtime_markup().c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_OK);
  connect_links(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog.get())), nullptr);
  gtk_window_set_keep_above(GTK_WINDOW(dialog.get()), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog.get()));
}

}  // namespace ostrel::platform
