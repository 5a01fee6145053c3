// A window of another program that things can be dragged from, as a file
// manager, a browser or an editor offers them, for tests/host:
//
//   ostrel-drag-source KIND VALUE X Y
//
// KIND is "file" (VALUE a file URI, offered as text/uri-list), "link" (VALUE
// a URL, offered as text/uri-list and as a browser's URL target) or "text"
// (VALUE plain text). The window is 200 x 200 at X, Y, undecorated, and all
// of it is the drag source. It prints "ready" once it is on screen, then for
// each drag "failed N" when no window took the drop (N: GTK's reason) and
// "end" when the drag is over.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

enum Target : guint { kUriList = 1, kUrl = 2, kText = 3 };

struct TargetListUnref {
  void operator()(GtkTargetList* list) const { gtk_target_list_unref(list); }
};
using TargetListPtr = std::unique_ptr<GtkTargetList, TargetListUnref>;

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void on_data_get(GtkWidget* /*widget*/, GdkDragContext* /*context*/, GtkSelectionData* selection,
                 guint info, guint /*time*/, gpointer data) {
  const auto* value = static_cast<const std::string*>(data);
  switch (info) {
    case kUriList: {
      const gchar* uris[] = {value->c_str(), nullptr};
      gtk_selection_data_set_uris(selection, const_cast<gchar**>(uris));
      break;
    }
    case kUrl:
      gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                             reinterpret_cast<const guchar*>(value->data()),
                             static_cast<gint>(value->size()));
      break;
    default:
      gtk_selection_data_set_text(selection, value->c_str(), static_cast<gint>(value->size()));
  }
}

gboolean on_failed(GtkWidget* /*widget*/, GdkDragContext* /*context*/, GtkDragResult result,
                   gpointer /*data*/) {
  const std::string line = "failed " + std::to_string(static_cast<int>(result));
  say(line.c_str());
  return FALSE;  // GTK's own animation of the refused drag
}

void on_end(GtkWidget* /*widget*/, GdkDragContext* /*context*/, gpointer /*data*/) { say("end"); }

gboolean on_mapped(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer /*data*/) {
  say("ready");
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s file|link|text VALUE X Y\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  const std::string_view kind = argv[1];
  std::string value = argv[2];

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag source");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[3]), std::atoi(argv[4]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(area), gtk_label_new(argv[1]));
  gtk_container_add(GTK_CONTAINER(window), area);

  TargetListPtr targets(gtk_target_list_new(nullptr, 0));
  if (kind == "file" || kind == "link") gtk_target_list_add_uri_targets(targets.get(), kUriList);
  if (kind == "link") {
    gtk_target_list_add(targets.get(), gdk_atom_intern_static_string("_NETSCAPE_URL"), 0, kUrl);
  }
  if (kind == "text") gtk_target_list_add_text_targets(targets.get(), kText);
  gtk_drag_source_set(
      area, GDK_BUTTON1_MASK, nullptr, 0,
      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  gtk_drag_source_set_target_list(area, targets.get());

  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), &value);
  g_signal_connect(area, "drag-failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_end), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
