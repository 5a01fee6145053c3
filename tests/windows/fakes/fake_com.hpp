// The COM plumbing of the fake web view objects: a reference that releases
// what it holds, the one place objects are made, and a base that answers
// IUnknown with a real reference count and counts the live objects of each
// kind, so that a test can tell whether everything was let go.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "WebView2.h"

namespace ostrel::fakes {

// What each fake stands for; live() counts them separately.
enum class Kind : int {
  environment,
  controller,
  webview,
  settings,
  frame,
  frame_created_args,
  resource_args,
  resource_request,
  request_headers,
  header_iterator,
  response,
  response_headers,
  deferral,
  message_args,
  count,
};

[[nodiscard]] std::string_view kind_name(Kind kind);

// Objects of `kind` made and not yet destroyed.
[[nodiscard]] long live(Kind kind);

namespace detail {
void count_live(Kind kind, long change);
// Notes an object destroyed on a thread other than the web view's.
void note_destroyed(Kind kind);
}  // namespace detail

// One counted reference to a COM object.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: reads like a null pointer
  Ref(const Ref& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() { reset(); }

  // Takes over a reference the caller owns.
  [[nodiscard]] static Ref adopt(T* p) {
    Ref ref;
    ref.p_ = p;
    return ref;
  }
  // Adds a reference of its own.
  [[nodiscard]] static Ref retain(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }

  // Releases what it holds; returns what Release returned (0 when empty).
  ULONG reset() {
    if (!p_) return 0;
    return std::exchange(p_, nullptr)->Release();
  }
  // For an out parameter: releases what it holds first.
  [[nodiscard]] T** put() {
    reset();
    return &p_;
  }
  // Hands the reference to the caller, as an out parameter does.
  [[nodiscard]] T* detach() { return std::exchange(p_, nullptr); }
  // A new reference for an out parameter, or null.
  void copy_to(T** out) const {
    *out = p_;
    if (p_) p_->AddRef();
  }

  [[nodiscard]] T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Makes a fake. The new object's count starts at one and that reference is
// the returned Ref's: Release of the last reference destroys it.
template <typename T, typename... Args>
[[nodiscard]] Ref<T> make_com(Args&&... args) {
  return Ref<T>::adopt(std::make_unique<T>(std::forward<Args>(args)...).release());
}

template <typename Interface>
[[nodiscard]] const IID& iid_of();

#define OSTREL_FAKE_IID(Interface)        \
  template <>                             \
  inline const IID& iid_of<Interface>() { \
    return IID_##Interface;               \
  }
OSTREL_FAKE_IID(ICoreWebView2Environment)
OSTREL_FAKE_IID(ICoreWebView2Controller)
OSTREL_FAKE_IID(ICoreWebView2Controller2)
OSTREL_FAKE_IID(ICoreWebView2Controller3)
OSTREL_FAKE_IID(ICoreWebView2Controller4)
OSTREL_FAKE_IID(ICoreWebView2)
OSTREL_FAKE_IID(ICoreWebView2_2)
OSTREL_FAKE_IID(ICoreWebView2_3)
OSTREL_FAKE_IID(ICoreWebView2_4)
OSTREL_FAKE_IID(ICoreWebView2Settings)
OSTREL_FAKE_IID(ICoreWebView2Settings2)
OSTREL_FAKE_IID(ICoreWebView2Settings3)
OSTREL_FAKE_IID(ICoreWebView2Settings4)
OSTREL_FAKE_IID(ICoreWebView2Settings5)
OSTREL_FAKE_IID(ICoreWebView2Frame)
OSTREL_FAKE_IID(ICoreWebView2Frame2)
OSTREL_FAKE_IID(ICoreWebView2FrameCreatedEventArgs)
OSTREL_FAKE_IID(ICoreWebView2WebResourceRequestedEventArgs)
OSTREL_FAKE_IID(ICoreWebView2WebResourceRequest)
OSTREL_FAKE_IID(ICoreWebView2HttpRequestHeaders)
OSTREL_FAKE_IID(ICoreWebView2HttpHeadersCollectionIterator)
OSTREL_FAKE_IID(ICoreWebView2WebResourceResponse)
OSTREL_FAKE_IID(ICoreWebView2HttpResponseHeaders)
OSTREL_FAKE_IID(ICoreWebView2Deferral)
OSTREL_FAKE_IID(ICoreWebView2WebMessageReceivedEventArgs)
#undef OSTREL_FAKE_IID

// IUnknown for a fake whose interfaces form one chain of single
// inheritance, `Top` the most derived: every interface of the chain is the
// same object at the same address. QueryInterface answers IUnknown, `Top` and
// `Also`, the chain's other interfaces the real object answers too.
template <Kind K, typename Top, typename... Also>
class ComObject : public Top {
 public:
  ComObject() { detail::count_live(K, +1); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() {
    detail::note_destroyed(K);
    detail::count_live(K, -1);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_of<Top>()) ||
        (IsEqualIID(iid, iid_of<Also>()) || ...)) {
      *out = static_cast<Top*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    // The other half of make_com's hand-over: the last reference owns it.
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> count_{1};
};

// A method the glue has no business calling: E_NOTIMPL, and the call is
// noted so that a test can show what was asked for.
#define OSTREL_FAKE_UNIMPLEMENTED(Interface, Method, ...)                   \
  HRESULT STDMETHODCALLTYPE Method(__VA_ARGS__) override {                  \
    return ::ostrel::fakes::detail::unimplemented(#Interface "::" #Method); \
  }

namespace detail {
HRESULT unimplemented(const char* method);
}  // namespace detail

}  // namespace ostrel::fakes
