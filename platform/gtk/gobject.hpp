// Owning handles for GLib, GObject and GTK values.
#pragma once

#include <glib-object.h>
#include <gtk/gtk.h>

#include <memory>

namespace ostrel::platform {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Holds one reference of a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already holds (a "transfer full" result).
template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Adds a reference of its own.
template <typename T>
GObjectPtr<T> retain(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GObjectPtr<T>(object);
}

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};

// A string GLib allocated.
using GString_ptr = std::unique_ptr<char, GFreeDeleter>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes != nullptr) g_bytes_unref(bytes);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// A top-level widget GTK itself keeps alive: the holder destroys it.
struct WidgetDestroy {
  void operator()(GtkWidget* widget) const {
    if (widget != nullptr) gtk_widget_destroy(widget);
  }
};
using WidgetPtr = std::unique_ptr<GtkWidget, WidgetDestroy>;

}  // namespace ostrel::platform
