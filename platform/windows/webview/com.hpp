// The little COM the web view's glue needs: owning pointers, objects of our
// own with their reference counts, completion and event handlers made from
// lambdas, strings the web view hands over, and text between the web view's
// UTF-16 and the host's UTF-8.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ostrel::platform {

// Holds one reference to a COM object and releases it when done.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}  // NOLINT: reads as a null pointer
  // Takes a reference of its own.
  explicit ComPtr(T* object) : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(other.detach()) {}
  // From an object of ours, or an interface that derives from this one.
  template <class U>
  requires std::is_convertible_v<U*, T*> ComPtr(ComPtr<U>&& other)
  noexcept : object_(other.detach()) {}  // NOLINT: an upcast
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over the reference the caller holds.
  [[nodiscard]] static ComPtr adopt(T* object) {
    ComPtr owned;
    owned.object_ = object;
    return owned;
  }

  // Gives the reference held to the caller.
  [[nodiscard]] T* detach() { return std::exchange(object_, nullptr); }

  void reset() {
    if (T* object = std::exchange(object_, nullptr)) object->Release();
  }

  // For an out parameter: releases what is held and lets the callee fill it.
  [[nodiscard]] T** put() {
    reset();
    return &object_;
  }

  [[nodiscard]] T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // The same object under another of its interfaces, or null.
  template <class U>
  [[nodiscard]] ComPtr<U> query(const IID& iid) const {
    ComPtr<U> other;
    if (object_ == nullptr) return other;
    void* found = nullptr;
    if (SUCCEEDED(object_->QueryInterface(iid, &found)) && found != nullptr) {
      other = ComPtr<U>::adopt(static_cast<U*>(found));
    }
    return other;
  }

 private:
  T* object_ = nullptr;
};

// The reference count of a COM object of ours. The object is made by
// make_com, which hands its first reference to the caller, and it deletes
// itself when the last one is released.
template <class Derived>
class RefCounted {
 public:
  ULONG add_ref() { return ++count_; }
  ULONG release() {
    const ULONG left = --count_;
    if (left == 0) std::unique_ptr<Derived> last(static_cast<Derived*>(this));  // the one delete
    return left;
  }

 protected:
  RefCounted() = default;
  ~RefCounted() = default;

 private:
  std::atomic<ULONG> count_{1};
};

// A new COM object of ours with its one reference, owned by the ComPtr that
// comes back. The object leaves the unique_ptr here, its only place of
// creation, and returns to one in RefCounted::release, its only end.
template <class T, class... Args>
[[nodiscard]] ComPtr<T> make_com(Args&&... args) {
  return ComPtr<T>::adopt(std::make_unique<T>(std::forward<Args>(args)...).release());
}

namespace detail {
template <class Interface, class Method>
class Callback;

// One handler interface of the web view: IUnknown and an `Invoke` that runs
// a function. The function's own captures keep what it needs.
template <class Interface, class... Args>
class Callback<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public Interface,
      public RefCounted<Callback<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)>> {
 public:
  using Function = std::function<HRESULT(Args...)>;
  Callback(const IID& iid, Function function) : iid_(iid), function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return this->release(); }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return function_ ? function_(args...) : S_OK;
  }

 private:
  const IID& iid_;
  Function function_;
};
}  // namespace detail

// A handler of `Interface` (whose identifier is `iid`) that runs `function`
// with the arguments of its `Invoke`.
template <class Interface, class Function>
[[nodiscard]] ComPtr<Interface> make_callback(const IID& iid, Function&& function) {
  using Handler = detail::Callback<Interface, decltype(&Interface::Invoke)>;
  return make_com<Handler>(iid, typename Handler::Function(std::forward<Function>(function)));
}

// A string the web view allocated for us, freed with CoTaskMemFree.
class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(text_); }

  [[nodiscard]] LPWSTR* put() {
    CoTaskMemFree(std::exchange(text_, nullptr));
    return &text_;
  }
  [[nodiscard]] const wchar_t* get() const { return text_; }
  // The text, empty when none was given.
  [[nodiscard]] std::wstring_view view() const {
    return text_ != nullptr ? std::wstring_view(text_) : std::wstring_view();
  }

 private:
  LPWSTR text_ = nullptr;
};

// UTF-16 to UTF-8, or nothing when `text` holds a lone surrogate.
[[nodiscard]] std::optional<std::string> utf8_exact(std::wstring_view text);
// UTF-16 to UTF-8, a lone surrogate standing as U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::wstring_view text);
// UTF-8 to UTF-16, each byte that is not part of a well-formed sequence
// standing as U+FFFD.
[[nodiscard]] std::wstring utf16_lossy(std::string_view text);

// "0x80070002 (The system cannot find the file specified.)": the code and
// the system's text for it, when it has one.
[[nodiscard]] std::string hresult_text(HRESULT result);

}  // namespace ostrel::platform
