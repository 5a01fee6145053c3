#include "dialog.hpp"

#include <windows.h>
// After windows.h, whose types these use.
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "missing_runtime.hpp"
#include "text.hpp"

namespace ostrel::platform {
namespace {

HRESULT CALLBACK on_dialog_event(HWND /*dialog*/, UINT notification, WPARAM /*wparam*/,
                                 LPARAM lparam, LONG_PTR /*data*/) {
  if (notification == TDN_HYPERLINK_CLICKED) {
    // The dialog stays open whether the page could be opened or not.
    ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(lparam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

void show_missing_runtime_dialog() {
  const std::wstring title = widen(kMissingRuntimeTitle);
  const std::wstring content = widen(missing_runtime_markup());

  TASKDIALOGCONFIG dialog{};
  dialog.cbSize = sizeof dialog;
  dialog.hwndParent = nullptr;
  dialog.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  dialog.dwCommonButtons = TDCBF_OK_BUTTON;
  dialog.pszWindowTitle = title.c_str();
  dialog.pszMainIcon = TD_ERROR_ICON;
  dialog.pszContent = content.c_str();
  dialog.pfCallback = on_dialog_event;
  int button = 0;
  if (SUCCEEDED(TaskDialogIndirect(&dialog, &button, nullptr, nullptr))) return;

  // Without the task dialog (the system refused it), the same words in a
  // plain message box, the address as text.
  const std::wstring text = widen(missing_runtime_text());
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace ostrel::platform
