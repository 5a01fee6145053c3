// One owner for each kind of system handle the backend holds, so that no
// path can leak one: each is released by the call its kind needs, once.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace ostrel::platform {

template <auto Release>
struct HandleRelease {
  template <typename T>
  void operator()(T handle) const {
    Release(handle);
  }
};

// A handle of pointer type `H` released by `Release`; empty when null.
template <typename H, auto Release>
using Owned = std::unique_ptr<std::remove_pointer_t<H>, HandleRelease<Release>>;

inline void close_handle(HANDLE handle) { CloseHandle(handle); }
inline void free_library(HMODULE module) { FreeLibrary(module); }
inline void destroy_icon(HICON icon) { DestroyIcon(icon); }
inline void destroy_window(HWND window) { DestroyWindow(window); }
inline void delete_gdi_object(HGDIOBJ object) { DeleteObject(object); }
inline void free_co_task_memory(void* memory) { CoTaskMemFree(memory); }

using UniqueHandle = Owned<HANDLE, close_handle>;
using ModuleHandle = Owned<HMODULE, free_library>;
using IconHandle = Owned<HICON, destroy_icon>;
using WindowHandle = Owned<HWND, destroy_window>;
using BrushHandle = Owned<HBRUSH, delete_gdi_object>;
using BitmapHandle = Owned<HBITMAP, delete_gdi_object>;
// A string the system allocated with CoTaskMemAlloc.
using CoTaskString = Owned<wchar_t*, free_co_task_memory>;

// A registered window class, unregistered when released.
class WindowClass {
 public:
  WindowClass() = default;
  WindowClass(HINSTANCE instance, const wchar_t* name) : instance_(instance), name_(name) {}
  ~WindowClass() {
    if (name_ != nullptr) UnregisterClassW(name_, instance_);
  }
  WindowClass(WindowClass&& other) noexcept
      : instance_(other.instance_), name_(std::exchange(other.name_, nullptr)) {}
  WindowClass& operator=(WindowClass&& other) noexcept {
    if (this != &other) {
      WindowClass gone(std::move(*this));
      instance_ = other.instance_;
      name_ = std::exchange(other.name_, nullptr);
    }
    return *this;
  }

  [[nodiscard]] const wchar_t* name() const { return name_; }

 private:
  HINSTANCE instance_ = nullptr;
  const wchar_t* name_ = nullptr;  // a constant of the program's
};

// The calling thread's OLE apartment (single-threaded, as the web view and
// drag and drop need), left when released.
class OleApartment {
 public:
  OleApartment() = default;
  explicit OleApartment(bool entered) : entered_(entered) {}
  ~OleApartment() {
    if (entered_) OleUninitialize();
  }
  OleApartment(OleApartment&& other) noexcept : entered_(std::exchange(other.entered_, false)) {}
  OleApartment& operator=(OleApartment&& other) noexcept {
    if (this != &other) {
      OleApartment gone(std::move(*this));
      entered_ = std::exchange(other.entered_, false);
    }
    return *this;
  }

 private:
  bool entered_ = false;
};

// The calling thread's error mode for as long as it lives: a library that
// cannot be loaded is reported to the caller, never in a system box.
class QuietErrorMode {
 public:
  QuietErrorMode() {
    restore_ = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_) != 0;
  }
  ~QuietErrorMode() {
    if (restore_) SetThreadErrorMode(previous_, nullptr);
  }
  QuietErrorMode(const QuietErrorMode&) = delete;
  QuietErrorMode& operator=(const QuietErrorMode&) = delete;

 private:
  DWORD previous_ = 0;
  bool restore_ = false;
};

}  // namespace ostrel::platform
