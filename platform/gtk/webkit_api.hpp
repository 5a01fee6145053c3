// The web-view library, loaded at run time.
//
// The executable does not link the web-view library, so it starts on a
// machine without it and can say so in a dialog. Its headers give the types
// and signatures; every call goes through a pointer resolved here, which the
// linker enforces: a direct call would be an undefined symbol.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::platform {

#define OSTREL_WEBKIT_FUNCTIONS(X)                                          \
  X(webkit_get_major_version)                                               \
  X(webkit_get_minor_version)                                               \
  X(webkit_get_micro_version)                                               \
  X(webkit_web_context_get_type)                                            \
  X(webkit_web_view_get_type)                                               \
  X(webkit_website_data_manager_get_type)                                   \
  X(webkit_user_content_manager_get_type)                                   \
  X(webkit_web_context_register_uri_scheme)                                 \
  X(webkit_web_context_get_security_manager)                                \
  X(webkit_security_manager_register_uri_scheme_as_cors_enabled)            \
  X(webkit_web_context_set_automation_allowed)                              \
  X(webkit_web_context_set_preferred_languages)                             \
  X(webkit_automation_session_set_application_info)                         \
  X(webkit_application_info_new)                                            \
  X(webkit_application_info_set_name)                                       \
  X(webkit_application_info_set_version)                                    \
  X(webkit_application_info_unref)                                          \
  X(webkit_uri_scheme_request_get_uri)                                      \
  X(webkit_uri_scheme_request_get_http_method)                              \
  X(webkit_uri_scheme_request_get_http_headers)                             \
  X(webkit_uri_scheme_request_finish_with_response)                         \
  X(webkit_uri_scheme_response_new)                                         \
  X(webkit_uri_scheme_response_set_status)                                  \
  X(webkit_uri_scheme_response_set_content_type)                            \
  X(webkit_uri_scheme_response_set_http_headers)                            \
  X(webkit_web_view_load_uri)                                               \
  X(webkit_web_view_get_zoom_level)                                         \
  X(webkit_web_view_set_zoom_level)                                         \
  X(webkit_web_view_set_background_color)                                   \
  X(webkit_user_content_manager_register_script_message_handler_with_reply) \
  X(webkit_user_content_manager_add_script)                                 \
  X(webkit_user_script_new_for_world)                                       \
  X(webkit_user_script_unref)                                               \
  X(webkit_script_message_reply_return_value)                               \
  X(jsc_value_is_object)                                                    \
  X(jsc_value_is_string)                                                    \
  X(jsc_value_is_boolean)                                                   \
  X(jsc_value_to_boolean)                                                   \
  X(jsc_value_object_get_property)                                          \
  X(jsc_value_to_string)                                                    \
  X(jsc_value_to_string_as_bytes)                                           \
  X(jsc_value_get_context)                                                  \
  X(jsc_value_new_string_from_bytes)                                        \
  X(soup_message_headers_new)                                               \
  X(soup_message_headers_append)                                            \
  X(soup_message_headers_iter_init)                                         \
  X(soup_message_headers_iter_next)

// The resolved entry points; the library stays loaded for the rest of the
// process once its types are registered.
struct WebKitApi {
#define OSTREL_DECLARE_POINTER(name) decltype(&::name) name = nullptr;
  OSTREL_WEBKIT_FUNCTIONS(OSTREL_DECLARE_POINTER)
#undef OSTREL_DECLARE_POINTER
};

// Why the web view cannot be had: the library is absent, or present but
// without an entry point this shell needs.
struct WebKitUnavailable {
  std::string reason;
};

// Loads `library` and resolves every entry point. The result lives until the
// process ends.
[[nodiscard]] std::variant<const WebKitApi*, WebKitUnavailable> load_webkit(
    std::string_view library);

}  // namespace ostrel::platform
