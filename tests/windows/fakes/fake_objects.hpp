// The fake objects themselves, shared by the files of the fakes library.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "WebView2.h"
#include "fake_com.hpp"
#include "webview2_fakes.hpp"

namespace ostrel::fakes {

namespace detail {

// Notes the call of `method` and whether it came from the web view's
// thread.
void ui_call(const char* method);

// A copy of `text` for an out parameter, freed by the caller with
// CoTaskMemFree.
HRESULT give(std::wstring_view text, LPWSTR* out);

// One request's state, shared by its arguments, its deferral and the test's
// handle on it.
struct ResourceState {
  // Declared mutable so the lock can be taken through a const reference to the state, since the
  // args, the deferral and the test's handle all reach the same ResourceState.
  mutable std::mutex mutex;
  bool raised = false;
  bool invoked = false;  // every handler has returned
  bool deferred = false;
  // A count rather than a flag, so a second completion of the same request stays visible: 0 means
  // not yet completed, 1 completed once, 2 completed twice.
  int completions = 0;
  DWORD completed_on = 0;
  // Kept in the shared state rather than in the args object, so whoever else holds this
  // ResourceState still reaches the response once the args are released.
  Ref<ICoreWebView2WebResourceResponse> response;
};

}  // namespace detail

// Handlers of the events of one object, by event name.
class EventTable {
 public:
  // Stores the handler under the given event name and writes the registration's token to *token,
  // which the caller later hands back to remove.
  HRESULT add(const char* event, IUnknown* handler, EventRegistrationToken* token);
  // Takes the event name as well as the token, because the remove_ methods made by
  // OSTREL_FAKE_EVENT pass their own event name beside the token they were given.
  HRESULT remove(const char* event, EventRegistrationToken token);
  // Returned by value, so the list a caller walks is its own copy of the references. It stays
  // valid if a handler adds or removes registrations while the list is being walked.
  [[nodiscard]] std::vector<Ref<IUnknown>> handlers(std::string_view event) const;
  // Drops the table's entries, and with them the references the table holds on their handlers.
  void clear();

 private:
  // One registration. Entry::token is an INT64, the type of EventRegistrationToken's value, and
  // the event name is kept with it so a single flat table can serve all the events of one object.
  struct Entry {
    std::string event;
    INT64 token = 0;
    Ref<IUnknown> handler;
  };
  // Kept in the order the handlers were added.
  std::vector<Entry> entries_;
};

// An event the glue may listen to and the fakes never raise.
#define OSTREL_FAKE_EVENT(Interface, Event, Handler)                                     \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) \
      override {                                                                         \
    ::ostrel::fakes::detail::ui_call(#Interface "::add_" #Event);                        \
    if (closed()) return kClosed;                                                        \
    return events_.add(#Event, handler, token);                                          \
  }                                                                                      \
  HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken token) override {      \
    ::ostrel::fakes::detail::ui_call(#Interface "::remove_" #Event);                     \
    if (closed()) return kClosed;                                                        \
    return events_.remove(#Event, token);                                                \
  }

// The version the fake run time reports.
inline constexpr std::wstring_view kBrowserVersion = L"120.0.2210.91";

// What the real objects answer once their controller was closed.
inline const HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class FakeWebView;
class FakeFrame;

// Reached by FakeWebView through the Ref it holds, and handed back by get_Environment. It makes
// controllers and web resource responses.
class FakeEnvironment final : public ComObject<Kind::environment, ICoreWebView2Environment> {
 public:
  // The web view stack is created from here, and the result goes to the caller through the
  // completed handler instead of a return value.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  // The headers arrive as one block of text. The FakeResponse built from them keeps that text as
  // given, together with the flag that tests read through headers_well_formed.
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override;
  // Answers with kBrowserVersion, and the caller frees the returned string with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  OSTREL_FAKE_EVENT(ICoreWebView2Environment, NewBrowserVersionAvailable,
                    ICoreWebView2NewBrowserVersionAvailableEventHandler)

 private:
  // OSTREL_FAKE_EVENT needs a closed() member. The environment has no controller of its own to
  // close, so it answers false and its add_ and remove_ methods never return kClosed.
  static bool closed() { return false; }
  // Required by OSTREL_FAKE_EVENT, whose generated methods store their registrations here.
  EventTable events_;
};

// Each boolean switch is held in the shared WebViewRecord rather than in this object, so a test
// can see what the code under test set without going through COM.
class FakeSettings final
    : public ComObject<Kind::settings, ICoreWebView2Settings5, ICoreWebView2Settings,
                       ICoreWebView2Settings2, ICoreWebView2Settings3, ICoreWebView2Settings4> {
 public:
  // The record is shared through a shared_ptr with the FakeWebView that holds this object, so both
  // see one set of values.
  explicit FakeSettings(std::shared_ptr<WebViewRecord> record);

// Each switch expands to a getter and a setter that pass the property's own name as a string to
// get and put, so the switches share one lookup path in the record.
#define OSTREL_FAKE_SWITCH(Name)                                                           \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { return get(#Name, value); } \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override { return put(#Name, value); }
  // The name given here becomes the string key, for example "IsScriptEnabled". A key that differs
  // between the getter and the record would not be found.
  OSTREL_FAKE_SWITCH(IsScriptEnabled)
  OSTREL_FAKE_SWITCH(IsWebMessageEnabled)
  OSTREL_FAKE_SWITCH(AreDefaultScriptDialogsEnabled)
  OSTREL_FAKE_SWITCH(IsStatusBarEnabled)
  OSTREL_FAKE_SWITCH(AreDevToolsEnabled)
  OSTREL_FAKE_SWITCH(AreDefaultContextMenusEnabled)
  OSTREL_FAKE_SWITCH(AreHostObjectsAllowed)
  OSTREL_FAKE_SWITCH(IsZoomControlEnabled)
  OSTREL_FAKE_SWITCH(IsBuiltInErrorPageEnabled)
  OSTREL_FAKE_SWITCH(AreBrowserAcceleratorKeysEnabled)
  OSTREL_FAKE_SWITCH(IsPasswordAutosaveEnabled)
  OSTREL_FAKE_SWITCH(IsGeneralAutofillEnabled)
  OSTREL_FAKE_SWITCH(IsPinchZoomEnabled)
#undef OSTREL_FAKE_SWITCH
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Settings2, get_UserAgent, LPWSTR*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Settings2, put_UserAgent, LPCWSTR)

  // The run time's defaults, as its reference documents them.
  static void fill_defaults(WebViewRecord& record);

 private:
  // Reads the switch named by name from record_ into *value.
  HRESULT get(const char* name, BOOL* value);
  // Writes value into the switch named by name in record_, where the test and fill_defaults'
  // values meet.
  HRESULT put(const char* name, BOOL value);
  std::shared_ptr<WebViewRecord> record_;
};

// Its state lives in a FrameRecord shared with the test. That record's destroyed flag decides
// whether the frame's event methods still work.
class FakeFrame final : public ComObject<Kind::frame, ICoreWebView2Frame2, ICoreWebView2Frame> {
 public:
  // Takes the shared record by value and moves it in, so constructing the frame costs no extra
  // reference count.
  explicit FakeFrame(std::shared_ptr<FrameRecord> record) : record_(std::move(record)) {}

  // Answers from the shared FrameRecord, and the caller frees the string with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override;
  OSTREL_FAKE_EVENT(ICoreWebView2Frame, NameChanged, ICoreWebView2FrameNameChangedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Frame, AddHostObjectToScriptWithOrigins, LPCWSTR, VARIANT*,
                            UINT32, LPCWSTR*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Frame, RemoveHostObjectFromScript, LPCWSTR)
  OSTREL_FAKE_EVENT(ICoreWebView2Frame, Destroyed, ICoreWebView2FrameDestroyedEventHandler)
  HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override;
  // These events exist only on ICoreWebView2Frame2, which is the first interface named in the base
  // list.
  OSTREL_FAKE_EVENT(ICoreWebView2Frame2, NavigationStarting,
                    ICoreWebView2FrameNavigationStartingEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2Frame2, ContentLoading,
                    ICoreWebView2FrameContentLoadingEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2Frame2, NavigationCompleted,
                    ICoreWebView2FrameNavigationCompletedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2Frame2, DOMContentLoaded,
                    ICoreWebView2FrameDOMContentLoadedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Frame2, ExecuteScript, LPCWSTR,
                            ICoreWebView2ExecuteScriptCompletedHandler*)
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Frame2, PostWebMessageAsString, LPCWSTR)
  OSTREL_FAKE_EVENT(ICoreWebView2Frame2, WebMessageReceived,
                    ICoreWebView2FrameWebMessageReceivedEventHandler)

  [[nodiscard]] const std::shared_ptr<FrameRecord>& record() const { return record_; }
  // Not an override, so it belongs to no COM interface and is called from the test side. The bool
  // tells the test the outcome of raising the message.
  bool raise_message(std::wstring_view source, std::wstring_view json);
  // The frame goes away: Destroyed is raised and every handler let go.
  void destroy();

 private:
  // Once the record is marked destroyed, every add_ and remove_ generated by OSTREL_FAKE_EVENT on
  // this frame answers kClosed.
  [[nodiscard]] bool closed() const { return record_->destroyed; }
  // The same record a test passes to FakeWebView::frame and destroy_frame to find this frame.
  std::shared_ptr<FrameRecord> record_;
  // Holds references to the frame's handlers until they are removed or the table is cleared.
  EventTable events_;
};

// It keeps the settings, the frames and its own event registrations, and after close_down its
// generated event methods answer kClosed.
class FakeWebView final : public ComObject<Kind::webview, ICoreWebView2_4, ICoreWebView2,
                                           ICoreWebView2_2, ICoreWebView2_3> {
 public:
  // The environment is held so get_Environment can hand it back and it outlives the web view. The
  // record is passed on to the FakeSettings this web view owns.
  FakeWebView(Ref<FakeEnvironment> environment, std::shared_ptr<WebViewRecord> record);
  ~FakeWebView() override;

  // Hands out the one settings_ object, so repeated calls reach the same switches.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, NavigateToString, LPCWSTR)
  OSTREL_FAKE_EVENT(ICoreWebView2, NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, SourceChanged, ICoreWebView2SourceChangedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, NavigationCompleted,
                    ICoreWebView2NavigationCompletedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, FrameNavigationStarting,
                    ICoreWebView2NavigationStartingEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, FrameNavigationCompleted,
                    ICoreWebView2NavigationCompletedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, ScriptDialogOpening,
                    ICoreWebView2ScriptDialogOpeningEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, PermissionRequested,
                    ICoreWebView2PermissionRequestedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, ExecuteScript, LPCWSTR,
                            ICoreWebView2ExecuteScriptCompletedHandler*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, CapturePreview,
                            COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                            ICoreWebView2CapturePreviewCompletedHandler*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, Reload)
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, PostWebMessageAsString, LPCWSTR)
  OSTREL_FAKE_EVENT(ICoreWebView2, WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR,
                            ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, get_BrowserProcessId, UINT32*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, get_CanGoBack, BOOL*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, get_CanGoForward, BOOL*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, GoBack)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, GoForward)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, GetDevToolsProtocolEventReceiver, LPCWSTR,
                            ICoreWebView2DevToolsProtocolEventReceiver**)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, Stop)
  OSTREL_FAKE_EVENT(ICoreWebView2, NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2, DocumentTitleChanged,
                    ICoreWebView2DocumentTitleChangedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, get_DocumentTitle, LPWSTR*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, AddHostObjectToScript, LPCWSTR, VARIANT*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, RemoveHostObjectFromScript, LPCWSTR)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, OpenDevToolsWindow)
  OSTREL_FAKE_EVENT(ICoreWebView2, ContainsFullScreenElementChanged,
                    ICoreWebView2ContainsFullScreenElementChangedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2, get_ContainsFullScreenElement, BOOL*)
  OSTREL_FAKE_EVENT(ICoreWebView2, WebResourceRequested,
                    ICoreWebView2WebResourceRequestedEventHandler)
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  // Works with the same uri and context pair that AddWebResourceRequestedFilter takes. The filters
  // that are left are what filtered() consults.
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  OSTREL_FAKE_EVENT(ICoreWebView2, WindowCloseRequested,
                    ICoreWebView2WindowCloseRequestedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2_2, WebResourceResponseReceived,
                    ICoreWebView2WebResourceResponseReceivedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2_2, NavigateWithWebResourceRequest,
                            ICoreWebView2WebResourceRequest*)
  OSTREL_FAKE_EVENT(ICoreWebView2_2, DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2_2, get_CookieManager, ICoreWebView2CookieManager**)
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override;
  // Each interface level in the base list, from ICoreWebView2 to ICoreWebView2_4, must have every
  // pure method defined here, even the ones that only fail.
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2_3, TrySuspend, ICoreWebView2TrySuspendCompletedHandler*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2_3, Resume)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2_3, get_IsSuspended, BOOL*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2_3, SetVirtualHostNameToFolderMapping, LPCWSTR, LPCWSTR,
                            COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2_3, ClearVirtualHostNameToFolderMapping, LPCWSTR)
  OSTREL_FAKE_EVENT(ICoreWebView2_4, FrameCreated, ICoreWebView2FrameCreatedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2_4, DownloadStarting, ICoreWebView2DownloadStartingEventHandler)

  [[nodiscard]] const std::shared_ptr<WebViewRecord>& record() const { return record_; }
  // Read by the macro-generated add_ and remove_ methods, so after close_down they answer kClosed.
  [[nodiscard]] bool closed() const { return closed_; }
  // The controller was closed: every handler and frame is let go and every
  // method fails from now on.
  void close_down();

  // A test-side call that returns a unique_ptr, so the test alone owns the handle it gets back.
  std::unique_ptr<Resource> raise_request(const ResourceRequest& request);
  // Tells whether a uri and context pair falls under the filters added through
  // AddWebResourceRequestedFilter and not removed since.
  [[nodiscard]] bool filtered(std::wstring_view uri,
                              COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;
  bool raise_message(std::wstring_view source, std::wstring_view json);
  // Takes the name by value. The optional result lets the call report that nothing was created.
  std::optional<std::size_t> raise_frame_created(std::wstring name);
  // Returns a non-owning pointer. The frame stays alive only while a reference to it is held, for
  // example by frames_.
  [[nodiscard]] FakeFrame* frame(const std::shared_ptr<FrameRecord>& record) const;
  void destroy_frame(const std::shared_ptr<FrameRecord>& record);

 private:
  // Owning reference, so the environment stays alive as long as this web view.
  Ref<FakeEnvironment> environment_;
  std::shared_ptr<WebViewRecord> record_;
  Ref<FakeSettings> settings_;
  // Owning references to the frames created through raise_frame_created, which let frame() and
  // destroy_frame find them by record.
  std::vector<Ref<FakeFrame>> frames_;
  EventTable events_;
  // Starts false and is set by close_down.
  bool closed_ = false;
  int scripts_ = 0;
};

// closed() is derived from the shared record's closes count, so the test and this object agree on
// whether Close has run.
class FakeController final
    : public ComObject<Kind::controller, ICoreWebView2Controller4, ICoreWebView2Controller,
                       ICoreWebView2Controller2, ICoreWebView2Controller3> {
 public:
  // Holds the web view through a Ref, so get_CoreWebView2 can hand it back as long as the
  // controller lives.
  FakeController(std::shared_ptr<ControllerRecord> record, Ref<FakeWebView> webview);
  ~FakeController() override;

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller, get_ZoomFactor, double*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller, put_ZoomFactor, double)
  OSTREL_FAKE_EVENT(ICoreWebView2Controller, ZoomFactorChanged,
                    ICoreWebView2ZoomFactorChangedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller, SetBoundsAndZoomFactor, RECT, double)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller, MoveFocus, COREWEBVIEW2_MOVE_FOCUS_REASON)
  OSTREL_FAKE_EVENT(ICoreWebView2Controller, MoveFocusRequested,
                    ICoreWebView2MoveFocusRequestedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2Controller, GotFocus, ICoreWebView2FocusChangedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2Controller, LostFocus, ICoreWebView2FocusChangedEventHandler)
  OSTREL_FAKE_EVENT(ICoreWebView2Controller, AcceleratorKeyPressed,
                    ICoreWebView2AcceleratorKeyPressedEventHandler)
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller, put_ParentWindow, HWND)
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  // Each call counts in record_->closes. With 0 the controller is open; after one call closes is 1
  // and closed() is true; a second call makes it 2, which the test can see.
  HRESULT STDMETHODCALLTYPE Close() override;
  // Hands out webview_, the same web view object on every call.
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override;
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* colour) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller3, get_RasterizationScale, double*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller3, put_RasterizationScale, double)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller3, get_ShouldDetectMonitorScaleChanges, BOOL*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller3, put_ShouldDetectMonitorScaleChanges, BOOL)
  OSTREL_FAKE_EVENT(ICoreWebView2Controller3, RasterizationScaleChanged,
                    ICoreWebView2RasterizationScaleChangedEventHandler)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller3, get_BoundsMode, COREWEBVIEW2_BOUNDS_MODE*)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2Controller3, put_BoundsMode, COREWEBVIEW2_BOUNDS_MODE)
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override;

 private:
  // True from the first Close onward, because closes only ever rises above zero.
  [[nodiscard]] bool closed() const { return record_->closes > 0; }
  // Shared with the test, which reads the close count and other values from it.
  std::shared_ptr<ControllerRecord> record_;
  Ref<FakeWebView> webview_;
  EventTable events_;
};

// Holds a Ref on the new frame, so the frame stays alive for as long as a handler keeps these
// args.
class FakeFrameCreatedArgs final
    : public ComObject<Kind::frame_created_args, ICoreWebView2FrameCreatedEventArgs> {
 public:
  explicit FakeFrameCreatedArgs(Ref<FakeFrame> frame) : frame_(std::move(frame)) {}
  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override;

 private:
  Ref<FakeFrame> frame_;
};

// Owns its own copy of the headers, so it stays valid after the collection that produced it is
// released.
class FakeHeaderIterator final
    : public ComObject<Kind::header_iterator, ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit FakeHeaderIterator(std::vector<Header> headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override;
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override;

 private:
  std::vector<Header> headers_;
  // Position in headers_, starting at the first entry.
  std::size_t at_ = 0;
};

// Holds its headers by value. SetHeader and RemoveHeader are left unimplemented, so the list only
// changes through construction.
class FakeRequestHeaders final
    : public ComObject<Kind::request_headers, ICoreWebView2HttpRequestHeaders> {
 public:
  explicit FakeRequestHeaders(std::vector<Header> headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** out) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2HttpRequestHeaders, SetHeader, LPCWSTR, LPCWSTR)
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2HttpRequestHeaders, RemoveHeader, LPCWSTR)
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override;

 private:
  std::vector<Header> headers_;
};

// Holds the whole ResourceRequest by value, so the request's data outlives the caller's copy.
class FakeResourceRequest final
    : public ComObject<Kind::resource_request, ICoreWebView2WebResourceRequest> {
 public:
  explicit FakeResourceRequest(ResourceRequest request) : request_(std::move(request)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2WebResourceRequest, put_Uri, LPCWSTR)
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2WebResourceRequest, put_Method, LPCWSTR)
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  OSTREL_FAKE_UNIMPLEMENTED(ICoreWebView2WebResourceRequest, put_Content, IStream*)
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

 private:
  ResourceRequest request_;
};

// Holds its headers through a shared_ptr, the same type FakeResponse keeps its headers in, so both
// objects can work on one list.
class FakeResponseHeaders final
    : public ComObject<Kind::response_headers, ICoreWebView2HttpResponseHeaders> {
 public:
  explicit FakeResponseHeaders(std::shared_ptr<std::vector<Header>> headers)
      : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** out) override;
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override;

 private:
  // Shared rather than copied, so headers appended through this object are not lost when it is
  // released.
  std::shared_ptr<std::vector<Header>> headers_;
};

class FakeResponse final : public ComObject<Kind::response, ICoreWebView2WebResourceResponse> {
 public:
  // The header text is stored as given, and its parsed form goes into headers_.
  FakeResponse(Ref<IStream> content, int status, std::wstring reason, std::wstring header_text);
  ~FakeResponse() override;

  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

  [[nodiscard]] const std::wstring& header_text() const { return header_text_; }
  // Lets a test check whether the header text handed to CreateWebResourceResponse parsed.
  [[nodiscard]] bool headers_well_formed() const { return well_formed_; }

 private:
  Ref<IStream> content_;
  int status_;
  std::wstring reason_;
  std::wstring header_text_;
  // Starts true, so a response built with empty header text still counts as well formed.
  bool well_formed_ = true;
  // Made when the response is constructed, so it is never null, even when there are no headers.
  std::shared_ptr<std::vector<Header>> headers_ = std::make_shared<std::vector<Header>>();
};

// Works only on the shared ResourceState, so its completion is seen through the args and the
// test's handle even after the deferral itself is released.
class FakeDeferral final : public ComObject<Kind::deferral, ICoreWebView2Deferral> {
 public:
  // The state comes from the request that handed out this deferral.
  explicit FakeDeferral(std::shared_ptr<detail::ResourceState> state) : state_(std::move(state)) {}
  HRESULT STDMETHODCALLTYPE Complete() override;

 private:
  std::shared_ptr<detail::ResourceState> state_;
};

// Holds the request, its context and the shared ResourceState. Response and deferral go through
// that state rather than through fields of their own.
class FakeResourceArgs final
    : public ComObject<Kind::resource_args, ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  FakeResourceArgs(Ref<FakeResourceRequest> request, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                   std::shared_ptr<detail::ResourceState> state)
      : request_(std::move(request)), context_(context), state_(std::move(state)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  // Stores the response in the shared ResourceState, under its mutex, where the test's handle can
  // reach it.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  // The deferral it hands out shares state_, so completing it updates this request's state.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

 private:
  Ref<FakeResourceRequest> request_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  std::shared_ptr<detail::ResourceState> state_;
};

// Owns copies of the source and the JSON text, so a handler may keep the args after the raising
// call returns.
class FakeMessageArgs final
    : public ComObject<Kind::message_args, ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  FakeMessageArgs(std::wstring source, std::wstring json)
      : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
  // Reads from the same stored JSON text as get_WebMessageAsJson, so both getters see one message.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

 private:
  std::wstring source_;
  std::wstring json_;
};

}  // namespace ostrel::fakes
