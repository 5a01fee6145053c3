#include "webkit_api.hpp"

#include <dlfcn.h>

namespace ostrel::platform {
namespace {

struct LibraryClose {
  void operator()(void* handle) const {
    if (handle != nullptr) dlclose(handle);
  }
};
using LibraryHandle = std::unique_ptr<void, LibraryClose>;

std::string last_dl_error() {
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace

std::variant<const WebKitApi*, WebKitUnavailable> load_webkit(std::string_view library) {
  const std::string name(library);
  dlerror();
  LibraryHandle handle(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) return WebKitUnavailable{last_dl_error()};

  auto api = std::make_unique<WebKitApi>();
  // A symbol of the library's dependencies (its script engine, its HTTP
  // library) is found through the same handle.
#define OSTREL_RESOLVE(fn)                                                 \
  api->fn = reinterpret_cast<decltype(api->fn)>(dlsym(handle.get(), #fn)); \
  if (api->fn == nullptr) return WebKitUnavailable{name + " lacks " #fn};
  OSTREL_WEBKIT_FUNCTIONS(OSTREL_RESOLVE)
#undef OSTREL_RESOLVE

  // From here on its types may be registered with GObject, which cannot
  // forget them: the library and the table stay for the whole process.
  static_cast<void>(handle.release());
  static std::unique_ptr<WebKitApi> loaded;
  if (!loaded) loaded = std::move(api);
  return loaded.get();
}

}  // namespace ostrel::platform
