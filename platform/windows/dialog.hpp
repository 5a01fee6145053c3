// The dialog shown when the web-view run time is missing.
#pragma once

namespace ostrel::platform {

// Modal, without an owner window: title "Error", the error icon, one OK
// button, the download page as a link that opens in the default browser and
// leaves the dialog open. Returns once the dialog is closed (OK, Esc or the
// close box).
void show_missing_runtime_dialog();

}  // namespace ostrel::platform
