// Ends the process as a failed start when the web-view library reports a
// fatal error, instead of letting it trap.
#pragma once

namespace ostrel::platform {

// Installs the process's log writer (once; later calls do nothing). Every
// message other than a fatal one of the web view goes to GLib's default
// writer as before.
void end_on_webview_failure();

}  // namespace ostrel::platform
