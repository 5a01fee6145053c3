#include "dialog.hpp"

#include <gtk/gtk.h>

#include <string>

#include "gobject.hpp"
#include "missing_runtime.hpp"

namespace ostrel::platform {
namespace {

// The icon theme's name for the system's error icon.
constexpr const char* kErrorIconName = "dialog-error";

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
  // GTK 3 message dialogs no longer draw their kind's icon: the system's
  // error icon goes in front of the text by hand.
  GtkWidget* message_area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog.get()));
  if (GtkWidget* row = gtk_widget_get_parent(message_area); GTK_IS_BOX(row)) {
    GtkWidget* icon = gtk_image_new_from_icon_name(kErrorIconName, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(row), icon, 0);
    gtk_widget_show(icon);
  }
  // With no window of the program's open, the dialog is what the user has:
  // a window of its own in the taskbar, with the same icon.
  GtkWindow* window = GTK_WINDOW(dialog.get());
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  gtk_window_set_skip_pager_hint(window, FALSE);
  gtk_window_set_icon_name(window, kErrorIconName);
  gtk_window_set_keep_above(window, TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog.get()));
}

}  // namespace ostrel::platform
