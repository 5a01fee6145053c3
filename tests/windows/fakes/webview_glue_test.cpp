// The web view glue against fakes of the SDK's objects: a real hidden window,
// the request handler and the access check exactly as the program builds them
// from the embedded export, the shell's threads as real threads and a message
// loop this test pumps. Every answer is checked against the serving layer's
// own answer for the same address, byte for byte; every fake must be released
// once a test is over, and none may be touched off the web view's thread.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "assets/embedded_assets.hpp"
#include "channel.hpp"
#include "fake_text.hpp"
#include "host_context.hpp"
#include "serve/answer.hpp"
#include "webview2_fakes.hpp"
#include "webview_host.hpp"

namespace ostrel::platform {
namespace {

using namespace std::chrono_literals;
using fakes::browser;
using fakes::utf8;
using fakes::wide;

// ------------------------------------------------------- the shell's threads

// Jobs for the main thread, carried by a message to a message-only window of
// this thread, as the program's main-thread dispatch does.
class MainQueue {
 public:
  // The queue belongs to the thread that builds it. run() compares the calling thread with this
  // one to decide between running a job at once and posting it.
  MainQueue() : thread_(GetCurrentThreadId()) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = &MainQueue::procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kClass;
    RegisterClassExW(&type);
    // A message-only window is used: it receives posted messages on this thread but is never
    // shown.
    window_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), this);
    // GWLP_USERDATA is set only after creation, so procedure() checks for a null pointer before
    // using it.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;
  // The window is destroyed first, so no further kRun message can reach run_one. Jobs still queued
  // are swapped out and destroyed after the lock is released, without ever running, so their
  // captures are not destroyed while mutex_ is held.
  ~MainQueue() {
    DestroyWindow(window_);
    std::deque<Job> left;
    {
      std::lock_guard lock(mutex_);
      left.swap(jobs_);
    }
  }

  // On the queue's own thread the job runs inside this call. From any other thread it is queued,
  // and one kRun message is posted for it.
  void run(Job job) {
    if (GetCurrentThreadId() == thread_) {
      job();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    // One message per job. Each message runs exactly one job, so pump_until can stop between two
    // jobs.
    PostMessageW(window_, kRun, 0, 0);
  }

  [[nodiscard]] bool idle() const {
    std::lock_guard lock(mutex_);
    return jobs_.empty();
  }
  [[nodiscard]] DWORD thread() const { return thread_; }

 private:
  static constexpr UINT kRun = WM_APP + 0x41;
  static constexpr wchar_t kClass[] = L"OstrelGlueTestMainQueue";

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRun) {
      auto* self = reinterpret_cast<MainQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (self != nullptr) self->run_one();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  // The job is taken out under the lock and run without it, so it may call run() again without
  // blocking itself.
  void run_one() {
    Job job;
    {
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }

  DWORD thread_;
  HWND window_ = nullptr;
  mutable std::mutex mutex_;
  std::deque<Job> jobs_;
};

// Worker threads; counts the jobs they were given.
class Workers {
 public:
  // The threads start at once and each waits in serve() until a job arrives or the pool stops.
  explicit Workers(unsigned count) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  // stopping_ is set under the lock before waking the threads. serve() returns only once the queue
  // is empty, so jobs given before destruction still run before join returns.
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  // given_ counts every job ever handed in and is never decreased. Tests compare it before and
  // after to see whether new worker jobs were started.
  void run(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      ++given_;
    }
    wake_.notify_one();
  }

  [[nodiscard]] std::size_t given() const {
    std::lock_guard lock(mutex_);
    return given_;
  }
  // Idle needs both an empty queue and no job running. A job that has been popped but not finished
  // still counts through busy_.
  [[nodiscard]] bool idle() const {
    std::lock_guard lock(mutex_);
    return jobs_.empty() && busy_ == 0;
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // The wait returns either because a job is queued or because stopping_ is set. Returning
      // only when the queue is empty drains the remaining work first.
      if (jobs_.empty()) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
      lock.unlock();
      job();
      job = nullptr;  // its captures go on this thread, as with the shell's pool
      lock.lock();
      --busy_;
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::size_t given_ = 0;
  unsigned busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Runs this thread's messages until `done` holds or `limit` has passed.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
  // `done` is checked after each dispatched message and again when the queue is empty. Between
  // rounds, MsgWaitForMultipleObjects sleeps for up to 2 ms or until input arrives.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    // One message at a time, so that a test can stop between two steps of
    // the web view's.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (done()) return true;
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
  }
}

// Pumps for the whole of `time`, because the condition never holds.
void pump_for(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

// ------------------------------------------------------------ the program

// The configuration as the program builds it from the embedded export, and
// a store of the same table for the serving layer's own answers.
struct Program {
  // Built from the same embedded table the program uses. `shell` supplies the request and command
  // handlers the glue is given.
  ShellConfig shell =
      host::shell_config_from(config::build_application_context(assets::embedded_asset_table()));
  // A second copy of the table, used by served() to compute the expected answers independently of
  // the glue.
  assets::AssetTable store = assets::embedded_asset_table();
  std::string origin = std::string(application_origin());
};

// Built once, on first use, and shared by all tests.
const Program& program() {
  static const Program instance;
  return instance;
}

// The nine data files that the page loads. One test asks for all of them at once.
constexpr std::string_view kDataFiles[] = {"cenglishtoostrel.json",
                                           "ostreltoenglish.json",
                                           "epod.json",
                                           "englishtopwo.json",
                                           "thesaurus.json",
                                           "medical.json",
                                           "geo.json",
                                           "political.json",
                                           "zera.json"};

// A file of at least 1 MiB, as the large-file test asserts, used wherever a body must take many
// reads.
constexpr std::string_view kLargeFile = "/assets/thesaurus.json";

// The reason phrase the glue is expected to send with each status the serving layer can return.
// Any other status expects an empty reason.
std::wstring reason_for(int status) {
  switch (status) {
    case 200:
      return L"OK";
    case 400:
      return L"Bad Request";
    case 500:
      return L"Internal Server Error";
    default:
      return L"";
  }
}

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Header names and values from the fake are converted to UTF-8, so they can be compared with the
// serving layer's headers.
HeaderList header_list(const std::vector<fakes::Header>& headers) {
  HeaderList list;
  for (const auto& header : headers) list.emplace_back(utf8(header.name), utf8(header.value));
  return list;
}

HeaderList header_list(const std::vector<serve::Header>& headers) {
  HeaderList list;
  for (const auto& header : headers) list.emplace_back(header.name, header.value);
  return list;
}

// Equal bytes, told without printing megabytes when they are not.
::testing::AssertionResult same_bytes(std::string_view got, std::span<const std::uint8_t> want) {
  // Only the first differing offset is reported, never the bytes themselves. The common prefix is
  // checked first, so a truncated body is reported by its two sizes.
  const std::size_t common = std::min(got.size(), want.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (static_cast<std::uint8_t>(got[i]) != want[i]) {
      return ::testing::AssertionFailure()
             << "bytes differ first at offset " << i << " of " << want.size();
    }
  }
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure()
           << got.size() << " bytes read, " << want.size() << " expected";
  }
  return ::testing::AssertionSuccess();
}

// One request as the web view saw it through, body read to its end.
struct Fetched {
  // Stays false when no web view was alive to raise the request; every other field then keeps its
  // default.
  bool raised = false;
  bool deferred = false;
  bool settled = false;
  int completions = 0;
  DWORD completed_on = 0;
  bool answered = false;
  int status = 0;
  std::wstring reason;
  HeaderList headers;
  bool headers_well_formed = true;
  bool has_body = false;
  std::string body;
  HRESULT read_failure = S_OK;
  bool ended = false;
  // Absent when the content stream's Stat failed.
  std::optional<ULONGLONG> stat_size;
};

// A command call as it reached the access check.
struct SeenCall {
  std::string command;
  std::string window_label;
  std::string webview_label;
  std::string page_url;
};

// ------------------------------------------------------------- the fixture

class GlueTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 640;

  void SetUp() override {
    // Each test starts with no fake objects alive. A leak from an earlier test is reported here
    // rather than blamed on this one.
    ASSERT_EQ(fakes::live_report(), "") << "left alive by an earlier test";
    // The web view's thread is a single-threaded COM apartment. TearDown only uninitialises when
    // this call succeeded.
    com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The virtual scenario() lets a derived suite choose how creation goes before anything is
    // created.
    browser().reset(scenario());
    (void)program();
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"OstrelGlueTestWindow";
    RegisterClassExW(&type);
    // The real top-level window the glue places its controller into, kWidth by kHeight.
    window_ =
        CreateWindowExW(0, type.lpszClassName, L"glue test", WS_OVERLAPPEDWINDOW, 40, 40, kWidth,
                        kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }

  // The host goes first, and settle() then lets its posted callbacks and the worker jobs finish.
  // Only after that can the check that every fake was released hold.
  void TearDown() override {
    host_.reset();
    settle();
    EXPECT_EQ(fakes::live_report(), "") << "not released at the end";
    EXPECT_EQ(browser().off_thread(), std::vector<std::string>{})
        << "the web view's objects are for its thread alone";
    browser().reset();
    DestroyWindow(window_);
    if (SUCCEEDED(com_)) CoUninitialize();
  }

  // The run time's behaviour for this test; the default is the real one's.
  virtual fakes::Scenario scenario() const { return {}; }

  // Lets every thread finish what it was given.
  void settle() {
    // Counts consecutive idle checks. All three of the workers, the main queue and the browser's
    // posted callbacks must be idle for more than ten checks in a row. A single idle check could
    // fall between a job finishing and the callback it posts.
    int quiet = 0;
    pump_until(
        [&] {
          const bool idle = workers_.idle() && main_.idle() && browser().pending() == 0;
          quiet = idle ? quiet + 1 : 0;
          return quiet > 10;
        },
        10s);
  }

  // Worker jobs go to the four real threads and main-thread jobs go to main_, which belongs to
  // this test's thread.
  RunTime run_time() {
    return {
        .on_worker = [this](Job job) { workers_.run(std::move(job)); },
        .on_main = [this](Job job) { main_.run(std::move(job)); },
    };
  }

  WebViewRequest request() {
    WebViewRequest r;
    r.window = window_;
    // The folder only has to be passed through unchanged; no test expects it to exist on disk.
    r.user_data_folder = L"C:\\users\\ostrel\\AppData\\Local\\dev.ostrel.dictionary\\EBWebView";
    r.start_uri = program().origin + "/";
    r.origin = program().origin;
    r.window_label = "main";
    r.zoom_hotkeys = false;
    r.host_handles_drops = true;
    // Fourth value 0xff: fully opaque.
    r.background = Colour{0xf8, 0xfa, 0xfc, 0xff};
    r.answer_request = &program().shell.answer_request;
    r.run_time = run_time();
    r.answer_command = &check_;
    return r;
  }

  // Starts the host and waits for its report.
  void start(WebViewRequest r) {
    // The environment entry point is the fake's. The done callback records each outcome, checks it
    // runs on the main thread, and notes how many calls the glue had made at that moment.
    host_ = WebViewHost::start(fakes::create_environment, std::move(r), [this](Outcome outcome) {
      EXPECT_EQ(GetCurrentThreadId(), main_.thread()) << "done runs on the main thread";
      outcomes_.push_back(std::move(outcome));
      calls_at_done_ = browser().calls().size();
    });
    ASSERT_NE(host_, nullptr);
    // Waits up to 10 s for the report, then settles, so later checks see a host that is idle.
    pump_until([&] { return !outcomes_.empty(); }, 10s);
    settle();
  }

  void start_up() {
    start(request());
    ASSERT_EQ(outcomes_.size(), 1u);
    // std::nullopt means success; otherwise the outcome's description is printed.
    ASSERT_EQ(outcomes_[0], std::nullopt) << outcomes_[0]->description;
  }

  // at(0) throws when no web view or controller was created, instead of reading past the end.
  [[nodiscard]] const fakes::WebViewRecord& webview() const { return *browser().webviews().at(0); }
  [[nodiscard]] const fakes::ControllerRecord& controller() const {
    return *browser().controllers().at(0);
  }

  static fakes::ResourceRequest get(std::string_view uri, std::wstring method = L"GET") {
    fakes::ResourceRequest request;
    request.uri = wide(uri);
    request.method = std::move(method);
    // Ordinary browser headers, so every request carries some to translate.
    request.headers = {{L"Accept", L"*/*"}, {L"Accept-Language", L"en-GB,en;q=0.8"}};
    return request;
  }

  // Raises `request`, waits until the glue settled it, then reads the body on
  // a thread of its own `chunk` bytes a read while this thread pumps.
  Fetched fetch(const fakes::ResourceRequest& request, std::size_t chunk = 64 << 10) {
    Fetched fetched;
    std::unique_ptr<fakes::Resource> resource = browser().request(request);
    // No live web view: nothing was raised, and an empty Fetched is returned.
    if (resource == nullptr) return fetched;
    fetched.raised = resource->raised();
    // Waits up to 20 s for the glue to settle. The answer is only read after settling, because the
    // response may be put later from the handler's threads.
    pump_until([&] { return resource->settled(); }, 20s);
    fetched.deferred = resource->deferred();
    fetched.settled = resource->settled();
    fetched.completions = resource->completions();
    fetched.completed_on = resource->completed_on();
    if (auto answer = resource->answer()) {
      fetched.answered = true;
      fetched.status = answer->status;
      fetched.reason = answer->reason;
      fetched.headers = header_list(answer->headers);
      fetched.headers_well_formed = answer->headers_well_formed;
      if (answer->content) {
        fetched.has_body = true;
        STATSTG stat{};
        if (SUCCEEDED(answer->content->Stat(&stat, STATFLAG_NONAME))) {
          fetched.stat_size = stat.cbSize.QuadPart;
        }
        // The stream is moved into the reader, so the reader's thread holds the only reference the
        // test takes, and lets it go on that thread.
        fakes::StreamReader reader(std::move(answer->content), chunk);
        // This thread keeps pumping while the reader runs, in case producing the body needs the
        // main thread.
        pump_until([&] { return reader.done(); }, 60s);
        fakes::ReadResult read = reader.take();
        fetched.body = std::move(read.bytes);
        fetched.read_failure = read.failure;
        fetched.ended = read.ended;
      }
    }
    // Releasing the arguments last mirrors the web view letting go once the body has been read.
    resource.reset();
    return fetched;
  }

  // The serving layer's own answer for `uri`.
  static serve::AssetResponse served(std::string_view uri, std::string_view method = "GET") {
    // The serving layer is called directly with the same store, origin, address and method, so the
    // expected answer does not go through the glue.
    return serve::make_asset_response(
        program().store, program().origin,
        serve::Request{.uri = std::string(uri), .method = std::string(method)});
  }

  static void expect_served(const Fetched& got, const serve::AssetResponse& want) {
    EXPECT_TRUE(got.raised);
    // The glue must take a deferral, complete it exactly once, and do so on this thread, the main
    // thread.
    EXPECT_TRUE(got.deferred) << "answered later, from the handler's threads";
    EXPECT_TRUE(got.settled) << "the deferral was never completed";
    EXPECT_EQ(got.completions, 1);
    EXPECT_EQ(got.completed_on, GetCurrentThreadId()) << "completed off the main thread";
    ASSERT_TRUE(got.answered) << "no response was put";
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.reason, reason_for(want.status));
    EXPECT_TRUE(got.headers_well_formed);
    EXPECT_EQ(got.headers, header_list(want.headers));
    ASSERT_TRUE(got.has_body);
    EXPECT_EQ(got.read_failure, S_OK);
    EXPECT_TRUE(got.ended) << "the body never came to its end";
    EXPECT_TRUE(same_bytes(got.body, want.body));
    // The size Stat reports must equal the body's length as well.
    EXPECT_EQ(got.stat_size, want.body.size());
  }

  // Stands between the glue and the program's access check. Every call is recorded in seen_, and
  // the program's own answer is returned unchanged.
  const CommandAnswer check_ = [this](const CommandCall& call) {
    seen_.push_back({std::string(call.command), std::string(call.window_label),
                     std::string(call.webview_label), std::string(call.page_url)});
    return program().shell.answer_command(call);
  };
  std::vector<SeenCall> seen_;

  HRESULT com_ = E_FAIL;
  HWND window_ = nullptr;
  // Built in the fixture on the test's thread, so main_.thread() is the thread that runs SetUp and
  // the test body.
  MainQueue main_;
  Workers workers_{4};
  std::unique_ptr<WebViewHost> host_;
  std::vector<Outcome> outcomes_;
  // The number of entries in browser().calls() at the moment done ran.
  std::size_t calls_at_done_ = 0;
};

// ------------------------------------------------------- serving requests

using GlueServes = GlueTest;

TEST_F(GlueServes, EveryFileOfTheExportAsTheServingLayerAnswersIt) {
  start_up();
  const auto entries = program().store.list_assets();
  ASSERT_FALSE(entries.empty());
  for (const assets::AssetEntry& entry : entries) {
    const std::string uri = program().origin + std::string(entry.path);
    SCOPED_TRACE(uri);
    const Fetched got = fetch(get(uri));
    expect_served(got, served(uri));
    // The files are checked one by one, and the loop stops at the first failure.
    if (HasFailure()) break;  // one file tells; the others would say the same
  }
}

TEST_F(GlueServes, AddressesOfEveryShape) {
  start_up();
  const std::string o = program().origin;
  // Queries, fragments, percent-escapes, dot segments, NUL and text beyond ASCII. Whatever the
  // serving layer makes of each, the glue must hand back exactly the same answer.
  const std::string uris[] = {
      o + "/",
      o + "/404",
      o + "/index.html",
      o + "/?q=word",
      o + "/index.html#top",
      o + "/assets/geo.json?v=2#region",
      o + "/assets/%67eo.json",
      o + "/assets%2Fgeo.json",
      o + "/%2e%2e/%2e%2e/windows/win.ini",
      o + "/assets/../index.html",
      o + "/no/such/file.js",
      o + "/w%C3%B6rter",
      o + "/wörter?ä=ö",
      o + "/%00",
      o + "/docs/",
  };
  for (const std::string& uri : uris) {
    SCOPED_TRACE(uri);
    const Fetched got = fetch(get(uri));
    expect_served(got, served(uri));
    // An address that never settled has already cost the 20 s wait, so the loop stops there.
    if (!got.settled) break;  // the others would wait as long
  }
}

TEST_F(GlueServes, EveryMethodGetsTheSameAnswerAsTheServingLayerGives) {
  start_up();
  const std::string o = program().origin;
  for (const std::string& uri : {o + "/", o + "/assets/geo.json", o + "/404", o + "/missing"}) {
    // Every method is expected to get the serving layer's own answer for that method.
    for (std::string_view method : {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE"}) {
      SCOPED_TRACE(uri + " " + std::string(method));
      const Fetched got = fetch(get(uri, wide(method)));
      expect_served(got, served(uri, method));
      if (!got.settled) return;  // the others would wait as long
    }
  }
}

TEST_F(GlueServes, TheNineDataFilesRequestedAtOnceAreReadConcurrently) {
  start_up();
  struct Open {
    std::string uri;
    std::unique_ptr<fakes::Resource> resource;
    std::unique_ptr<fakes::StreamReader> reader;
    fakes::Answer answer;
  };
  std::vector<Open> open;
  for (std::string_view name : kDataFiles) {
    std::string uri = program().origin + "/assets/" + std::string(name);
    // All nine requests are raised before the message loop runs, so they are all in flight
    // together.
    auto resource = browser().request(get(uri));
    ASSERT_NE(resource, nullptr);
    open.push_back({std::move(uri), std::move(resource), nullptr, {}});
  }
  // The default limit of 30 s applies while every request settles.
  ASSERT_TRUE(pump_until([&] {
    return std::all_of(open.begin(), open.end(),
                       [](const Open& o) { return o.resource->settled(); });
  }));
  // Every reader starts before any has finished.
  for (Open& o : open) {
    auto answer = o.resource->answer();
    ASSERT_TRUE(answer.has_value()) << o.uri;
    ASSERT_TRUE(answer->content) << o.uri;
    // 16 KiB a read. Every reader starts before this thread waits for any of them.
    o.reader = std::make_unique<fakes::StreamReader>(answer->content, 16 << 10);
    // Drops the test's own reference, so the reader holds the stream alone, while the rest of the
    // answer is kept for the checks.
    answer->content.reset();
    o.answer = std::move(*answer);
  }
  ASSERT_TRUE(pump_until(
      [&] {
        return std::all_of(open.begin(), open.end(),
                           [](const Open& o) { return o.reader->done(); });
      },
      120s));
  for (Open& o : open) {
    SCOPED_TRACE(o.uri);
    const serve::AssetResponse want = served(o.uri);
    const fakes::ReadResult read = o.reader->take();
    EXPECT_EQ(o.answer.status, want.status);
    EXPECT_EQ(header_list(o.answer.headers), header_list(want.headers));
    EXPECT_EQ(read.failure, S_OK);
    EXPECT_TRUE(read.ended);
    EXPECT_TRUE(same_bytes(read.bytes, want.body));
    o.resource.reset();
  }
}

TEST_F(GlueServes, ALargeFileReadInSmallPiecesWhileTheMainThreadPumps) {
  start_up();
  const std::string uri = program().origin + std::string(kLargeFile);
  const serve::AssetResponse want = served(uri);
  // Guards the test's premise: with 4096-byte reads the body must take at least 256 reads.
  ASSERT_GE(want.body.size(), std::size_t{1} << 20) << "the export's large file is smaller now";
  const Fetched got = fetch(get(uri), 4096);
  expect_served(got, want);
}

TEST_F(GlueServes, TheWholeBodyIsInTheStreamOnceTheDeferralCompletes) {
  // The web view takes a response's content as complete when the deferral
  // completes, and reads its streams on a thread of its own: a stream that
  // waited there for the main thread would hold up the web view.
  start_up();
  for (std::string_view path : {kLargeFile, std::string_view("/index.html")}) {
    const std::string uri = program().origin + std::string(path);
    SCOPED_TRACE(uri);
    auto resource = browser().request(get(uri));
    // The stream is handed over only after settling. The loop below then waits with plain sleeps
    // and no message pumping.
    ASSERT_TRUE(pump_until([&] { return resource->settled(); }));
    auto answer = resource->answer();
    ASSERT_TRUE(answer && answer->content);
    fakes::StreamReader reader(std::move(answer->content), 8192);
    // The main thread does not pump meanwhile.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!reader.done() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(5ms);
    }
    // Whether the reader finished without the main thread. Pumping afterwards only lets a stuck
    // reader end before its result is taken.
    const bool alone = reader.done();
    pump_until([&] { return reader.done(); });
    EXPECT_TRUE(alone) << "the body's reader waits for the main thread";
    const fakes::ReadResult read = reader.take();
    EXPECT_TRUE(read.ended);
    EXPECT_TRUE(same_bytes(read.bytes, served(uri).body));
    resource.reset();
    // Each pass leaves nothing running for the next.
    settle();
  }
}

TEST_F(GlueServes, ReadersThatStopEarlyDoNotHoldUpLaterAnswers) {
  start_up();
  // More abandoned readers of large files than the serving layer decodes at
  // once: each must give its turn back when its reader lets go.
  const std::string uri = program().origin + std::string(kLargeFile);
  // Twenty abandoned readers, each stopped after one 4096-byte read. Every request must still
  // settle within 20 s.
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    auto resource = browser().request(get(uri));
    ASSERT_TRUE(pump_until([&] { return resource->settled(); }, 20s))
        << "a large answer waits for readers that are gone";
    auto answer = resource->answer();
    ASSERT_TRUE(answer && answer->content);
    // chunk 4096 and limit 4096: one read, after which the reader lets go.
    fakes::StreamReader reader(std::move(answer->content), 4096, 4096);
    ASSERT_TRUE(pump_until([&] { return reader.done(); }));
    resource.reset();
    answer.reset();
  }
  // After all the abandoned ones, a full request must still get the complete answer.
  const Fetched last = fetch(get(uri));
  expect_served(last, served(uri));
}

TEST_F(GlueServes, AReaderThatStopsHalfwayLetsEverythingGo) {
  start_up();
  const std::string uri = program().origin + std::string(kLargeFile);
  const std::size_t size = served(uri).body.size();

  // The worker jobs given so far, so the jobs caused by this request can be counted.
  const std::size_t before_half = workers_.given();
  auto resource = browser().request(get(uri));
  ASSERT_TRUE(pump_until([&] { return resource->settled(); }));
  auto answer = resource->answer();
  ASSERT_TRUE(answer && answer->content);
  {
    // Reads half the body in 16 KiB pieces and then lets go of the stream. The block ends with the
    // reader's thread joined.
    fakes::StreamReader half(std::move(answer->content), 16 << 10, size / 2);
    ASSERT_TRUE(pump_until([&] { return half.done(); }));
    EXPECT_EQ(half.take().bytes.size(), size / 2);
  }
  resource.reset();  // the web view lets go of the request too
  answer.reset();
  settle();
  // Jobs given for this request up to settling. Pumping another 400 ms must not add any, which
  // shows decoding stopped once no one was reading.
  const std::size_t half_jobs = workers_.given() - before_half;
  pump_for(400ms);
  EXPECT_EQ(workers_.given() - before_half, half_jobs) << "decoding went on for nobody";

  // The web view itself is still up; nothing of the request is.
  for (fakes::Kind kind :
       {fakes::Kind::resource_args, fakes::Kind::resource_request, fakes::Kind::request_headers,
        fakes::Kind::header_iterator, fakes::Kind::response, fakes::Kind::response_headers,
        fakes::Kind::deferral}) {
    // None of the request's objects may still be alive once both sides have let go.
    EXPECT_EQ(fakes::live(kind), 0) << fakes::kind_name(kind);
  }
  const std::vector<ULONG> releases = browser().content_releases();
  ASSERT_FALSE(releases.empty());
  // The last release of a content stream must have left a count of 0.
  EXPECT_EQ(releases.back(), 0u) << "someone still holds the body stream";
}

TEST_F(GlueServes, RequestsOfAnotherOriginAreLeftAlone) {
  start_up();
  // Other schemes, ports, hosts, user-info tricks and the origin inside a path. None of them is
  // the application's origin.
  for (std::string_view uri :
       {"https://example.org/x", "http://ostrel.localhost.evil/x", "http://ostrel.localhostx/",
        "http://ostrel.localhost:8080/assets/geo.json", "https://ostrel.localhost/",
        "http://ostrel.localhost@example.org/", "http://evil.example/http://ostrel.localhost/",
        "ostrel://localhost/", "data:text/html,hello"}) {
    SCOPED_TRACE(std::string(uri));
    EXPECT_FALSE(browser().filtered(wide(uri), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT))
        << "the glue's filter lets it through";
    // Raised all the same, as another filter of the web view would let it.
    auto request = get(uri);
    // Raised past the filters, the request must be seen by the glue but neither deferred nor
    // answered, leaving it to the web view.
    request.past_filters = true;
    const Fetched got = fetch(request);
    EXPECT_TRUE(got.raised);
    EXPECT_FALSE(got.deferred);
    EXPECT_FALSE(got.answered);
  }
}

TEST_F(GlueServes, TheFilterLetsEveryAddressOfTheOriginThrough) {
  start_up();
  const std::string o = program().origin;
  for (const std::string& uri : {o + "/", o + "/index.html", o + "/assets/geo.json?v=1#x",
                                 o + "/_next/static/chunks/app.js"}) {
    // The filter must cover the origin in every resource context a page loads, not only documents.
    for (auto context :
         {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT,
          COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE,
          COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT}) {
      EXPECT_TRUE(browser().filtered(wide(uri), context)) << uri << " context " << context;
    }
  }
}

TEST_F(GlueServes, ARequestTheShellCannotReadGets400BadRequest) {
  start_up();
  const std::wstring o = wide(program().origin);
  struct Case {
    const char* what;
    fakes::ResourceRequest request;
  };
  // Builds a request with exactly the given headers and no defaults, so each case has only the
  // fault it names.
  const auto made = [](std::wstring uri, std::wstring method = L"GET",
                       std::vector<fakes::Header> headers = {}) {
    fakes::ResourceRequest request;
    request.uri = std::move(uri);
    request.method = std::move(method);
    request.headers = std::move(headers);
    return request;
  };
  const Case cases[] = {
      {"a lone surrogate in the address", made(o + L"/a\xD800"
                                                   L"b")},
      {"a blank in the address", made(o + L"/a b")},
      {"a control character in the address", made(o + L"/a\x01"
                                                      L"b")},
      {"a lone surrogate in the method", made(o + L"/", L"G\xDC00T")},
      {"a method that is no token", made(o + L"/", L"GE T")},
      {"no method", made(o + L"/", L"")},
      {"a header name that is no token", made(o + L"/", L"GET", {{L"Bad Name", L"x"}})},
      {"a lone surrogate in a header name", made(o + L"/", L"GET", {{L"X-\xD800", L"x"}})},
      {"a line break in a header value",
       made(o + L"/", L"GET", {{L"X-Split", L"a\r\nInjected: yes"}})},
      {"a lone surrogate in a header value", made(o + L"/", L"GET", {{L"Accept", L"text/\xDBFF"}})},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fetched got = fetch(c.request);
    EXPECT_TRUE(got.settled);
    EXPECT_EQ(got.completed_on, GetCurrentThreadId());
    ASSERT_TRUE(got.answered);
    // Each unreadable request gets a settled 400 with an empty body, and no serving-layer answer
    // is compared.
    EXPECT_EQ(got.status, 400);
    EXPECT_EQ(got.reason, L"Bad Request");
    EXPECT_TRUE(got.headers_well_formed);
    EXPECT_TRUE(got.body.empty());
    EXPECT_EQ(got.read_failure, S_OK);
  }
}

// --------------------------------------------------------- command channel

struct ChannelCase {
  const char* what;
  // Child frames are indexed in creation order. GlueChannel creates "ad" as 0 and "docs" as 1.
  int frame;  // -1: the main frame; else the child frame made with that index
  std::wstring source;
  std::string json;
  // The seq the reply must carry, compared as a double.
  double seq;
  // The check's own answer is expected when absent.
  std::optional<std::string> answer;
  // The command the check saw, every byte; absent: the check saw no call.
  std::optional<std::string> command;
};

class GlueChannel : public GlueTest {
 protected:
  static constexpr std::wstring_view kOtherOrigin = L"https://example.org/embed.html";

  // Every channel test starts with a running host and two child frames: one showing another
  // origin, one showing the application's own.
  void SetUp() override {
    GlueTest::SetUp();
    start_up();
    // A frame of another origin, and one of the application's own.
    ASSERT_EQ(browser().frame_created(L"ad"), std::optional<std::size_t>(0));
    ASSERT_EQ(browser().frame_created(L"docs"), std::optional<std::size_t>(1));
  }

  // Every frame's posted replies: the main frame first.
  static std::vector<std::size_t> posted_counts() {
    // Index 0 is the main frame and index i + 1 is child frame i. This matches slot = frame + 1
    // below.
    std::vector<std::size_t> counts{browser().webviews().at(0)->main_frame.posted.size()};
    for (const auto& frame : browser().frames()) counts.push_back(frame->posted.size());
    return counts;
  }

  static const fakes::FrameRecord& frame_record(int frame) {
    return frame < 0 ? browser().webviews().at(0)->main_frame : *browser().frames().at(frame);
  }

  // For example, message(3, R"(,"cmd":"K")") gives {"seq":3,"cmd":"K"}. seq is written as an
  // integer, never as a fraction.
  static std::string message(double seq, std::string_view rest) {
    std::string number = std::to_string(static_cast<long long>(seq));
    return "{\"seq\":" + number + std::string(rest) + "}";
  }

  // The JSON is turned into UTF-16 as the web view posts it. settle() lets the check's answer
  // travel back through the workers and the main queue before the test looks for the reply.
  void send(int frame, std::wstring_view source, std::string_view json) {
    const std::wstring text = wide(json);
    const bool heard =
        frame < 0 ? browser().message(source, text) : browser().frame_message(frame, source, text);
    EXPECT_TRUE(heard) << "no handler of the glue's heard the message";
    settle();
  }
};

TEST_F(GlueChannel, EachCallIsAnsweredByTheCheckToTheCallingFrameAlone) {
  const std::wstring page = wide(program().origin + "/");
  const std::wstring docs = wide(program().origin + "/docs/index.html");
  // The answer expected whenever the call itself cannot be read and never reaches the check.
  const std::string malformed(kMalformedCall);
  const ChannelCase cases[] = {
      {"the origin's page", -1, page, message(1, R"(,"object":true,"cmd":"K")"), 1, {}, "K"},
      {"a frame of another origin", 0, std::wstring(kOtherOrigin),
       message(2, R"(,"object":true,"cmd":"K")"), 2, "Command K not allowed by ACL", "K"},
      {"a frame of the origin",
       1,
       docs,
       message(3, R"(,"object":true,"cmd":"plugin:ok|x")"),
       3,
       {},
       "plugin:ok|x"},
      {"the main frame showing another origin", -1, L"https://example.org/",
       message(4, R"(,"object":true,"cmd":"K")"), 4, "Command K not allowed by ACL", "K"},
      {"a call that is no object", -1, page, message(5, R"(,"object":false)"), 5, malformed, {}},
      {"a call without cmd", -1, page, message(6, R"(,"object":true)"), 6, malformed, {}},
      {"a cmd that is a number",
       -1,
       page,
       message(7, R"(,"object":true,"cmd":7)"),
       7,
       malformed,
       {}},
      {"a cmd that is null",
       0,
       std::wstring(kOtherOrigin),
       message(8, R"(,"object":true,"cmd":null)"),
       8,
       malformed,
       {}},
      {"a cmd with an escaped NUL",
       -1,
       page,
       message(9, R"(,"object":true,"cmd":"a\u0000b")"),
       9,
       {},
       std::string("a\0b", 3)},
      {"a NUL from a frame of another origin", 0, std::wstring(kOtherOrigin),
       message(10, R"(,"object":true,"cmd":"k\u0000")"), 10,
       std::string("Command k\0 not allowed by ACL", 29), std::string("k\0", 2)},
      {"escapes of every kind",
       -1,
       page,
       message(11, R"(,"object":true,"cmd":"q\"b\\s\/n\nt\tu\u00e9\ud83d\ude00")"),
       11,
       {},
       "q\"b\\s/n\nt\tu\xC3\xA9\xF0\x9F\x98\x80"},
      {"text beyond ASCII as it is",
       1,
       docs,
       message(12, R"(,"object":true,"cmd":"wörter")"),
       12,
       {},
       "w\xC3\xB6rter"},
      {"members in another order", -1, page, R"({"cmd":"K","object":true,"seq":13})", 13, {}, "K"},
      {"a large sequence number",
       -1,
       page,
       R"({"seq":9007199254740991,"object":true,"cmd":"K"})",
       9007199254740991.0,
       {},
       "K"},
  };
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so seen_ holds only this call.
    seen_.clear();
    std::vector<std::size_t> before = posted_counts();
    send(c.frame, c.source, c.json);

    // The access check saw the call's bytes, from the frame the web view
    // named, in the window's name.
    if (c.command) {
      ASSERT_EQ(seen_.size(), 1u);
      EXPECT_EQ(seen_[0].command, *c.command);
      // The check must see the source address the web view reported, in UTF-8.
      EXPECT_EQ(seen_[0].page_url, utf8(c.source));
      EXPECT_EQ(seen_[0].window_label, "main");
      EXPECT_EQ(seen_[0].webview_label, "main");
    } else {
      EXPECT_TRUE(seen_.empty()) << "the check was asked about no command at all";
    }

    // One reply, to the calling frame alone.
    std::vector<std::size_t> after = posted_counts();
    // frame −1 gives slot 0, the main frame; child frame k gives slot k + 1.
    const std::size_t slot = static_cast<std::size_t>(c.frame + 1);
    ASSERT_EQ(after[slot], before[slot] + 1) << "no reply reached the calling frame";
    // After adding the expected reply, every other frame's count must match its earlier value.
    before[slot] += 1;
    EXPECT_EQ(after, before) << "a reply reached another frame";

    const std::wstring& reply = frame_record(c.frame).posted.back();
    // The reply must be strict JSON, and its seq and value are read from it.
    const auto value = fakes::json::parse(utf8(reply));
    ASSERT_TRUE(value.has_value()) << utf8(reply);
    const auto* seq = value->member("seq");
    ASSERT_TRUE(seq && seq->number()) << utf8(reply);
    EXPECT_EQ(*seq->number(), c.seq);
    const auto* text = value->member("value");
    ASSERT_TRUE(text && text->string()) << utf8(reply);
    // With no fixed answer, the expected text is the program's own check run on the same call.
    const std::string expected = c.answer ? *c.answer
                                          : program().shell.answer_command(CommandCall{
                                                .command = *c.command,
                                                .window_label = "main",
                                                .webview_label = "main",
                                                .page_url = utf8(c.source),
                                            });
    EXPECT_EQ(*text->string(), expected);
  }
  // A refused post means a reply that was not JSON.
  for (const auto& frame : browser().frames()) EXPECT_TRUE(frame->refused.empty());
  EXPECT_TRUE(webview().main_frame.refused.empty()) << "a reply was not JSON";
}

TEST_F(GlueChannel, MessagesThatAreNotTheScriptsAreNotAnswered) {
  const std::wstring page = wide(program().origin + "/");
  // A string, a number, null, an array, an object without seq, a seq that is a string, and a null
  // seq. None of these may get a reply or reach the check.
  for (std::string_view json :
       {R"("hello")", R"(42)", R"(null)", R"([1,2])", R"({"cmd":"K","object":true})",
        R"({"seq":"1","object":true,"cmd":"K"})", R"({"seq":null,"cmd":"K"})"}) {
    SCOPED_TRACE(std::string(json));
    seen_.clear();
    const std::vector<std::size_t> before = posted_counts();
    send(-1, page, json);
    // The same message is also sent from the other origin's frame; it must not be answered there
    // either.
    send(0, kOtherOrigin, json);
    EXPECT_EQ(posted_counts(), before);
    EXPECT_TRUE(seen_.empty());
  }
}

TEST_F(GlueChannel, AFrameThatIsGoneTakesItsHandlerWithIt) {
  browser().frame_destroyed(0);
  settle();
  // Once frame 0 is gone, no handler of the glue's may hear a message posted from it.
  EXPECT_FALSE(
      browser().frame_message(0, kOtherOrigin, L"{\"seq\":1,\"object\":true,\"cmd\":\"K\"}"));
  // The other frames still talk.
  send(1, wide(program().origin + "/docs/"), message(2, R"(,"object":true,"cmd":"K")"));
  EXPECT_EQ(browser().frames().at(1)->posted.size(), 1u);
}

// ------------------------------------------------------------ setting up

using GlueSetUp = GlueTest;

TEST_F(GlueSetUp, TheUserDataFolderIsPassedAsGivenAndNoneWhenThereIsNone) {
  // A typical folder, one with blanks and text beyond ASCII, and none at all.
  const std::optional<std::wstring> folders[] = {
      L"C:\\users\\ostrel\\AppData\\Local\\dev.ostrel.dictionary\\EBWebView",
      L"D:\\Profil mit Leerzeichen\\wörter",
      std::nullopt,
  };
  for (const auto& folder : folders) {
    SCOPED_TRACE(folder ? utf8(*folder) : "none");
    // Each case resets the browser and starts a fresh host, then drops it and checks that
    // everything was released.
    browser().reset();
    outcomes_.clear();
    WebViewRequest r = request();
    r.user_data_folder = folder;
    start(std::move(r));
    ASSERT_EQ(browser().environment_calls().size(), 1u);
    const fakes::EnvironmentCall& call = browser().environment_calls()[0];
    if (folder) {
      EXPECT_EQ(call.user_data_folder, folder);
    } else {
      // With no folder, either a null pointer or an empty string is accepted.
      EXPECT_TRUE(!call.user_data_folder || call.user_data_folder->empty())
          << "a folder was named: " << utf8(*call.user_data_folder);
    }
    EXPECT_EQ(call.browser_folder, std::nullopt) << "the installed run time is used";
    EXPECT_TRUE(call.handler);
    host_.reset();
    settle();
    EXPECT_EQ(fakes::live_report(), "");
  }
}

TEST_F(GlueSetUp, ZoomDropsAndBackgroundFollowTheWindowsSettings) {
  struct Case {
    const char* what;
    bool zoom_hotkeys;
    bool host_handles_drops;
    std::optional<Colour> background;
    std::optional<COREWEBVIEW2_COLOR> painted;
  };
  // The Colour's fourth value becomes COREWEBVIEW2_COLOR's A, which comes first. {0xf8, 0xfa,
  // 0xfc, 0xff} becomes {0xff, 0xf8, 0xfa, 0xfc}. With no background, DefaultBackgroundColor must
  // never be put.
  const Case cases[] = {
      {"the program's window", false, true, Colour{0xf8, 0xfa, 0xfc, 0xff},
       COREWEBVIEW2_COLOR{0xff, 0xf8, 0xfa, 0xfc}},
      {"zoom keys on", true, true, Colour{0x10, 0x20, 0x30, 0xff},
       COREWEBVIEW2_COLOR{0xff, 0x10, 0x20, 0x30}},
      {"drops for the page", false, false, std::nullopt, std::nullopt},
      {"a transparent background", false, true, Colour{1, 2, 3, 0}, COREWEBVIEW2_COLOR{0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    browser().reset();
    outcomes_.clear();
    WebViewRequest r = request();
    r.zoom_hotkeys = c.zoom_hotkeys;
    r.host_handles_drops = c.host_handles_drops;
    r.background = c.background;
    start(std::move(r));
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0], std::nullopt);
    const BOOL zoom = c.zoom_hotkeys ? TRUE : FALSE;
    EXPECT_EQ(webview().settings.at("IsZoomControlEnabled"), zoom);
    EXPECT_EQ(webview().settings.at("IsPinchZoomEnabled"), zoom);
    // When the host handles drops, the controller must refuse external drops.
    EXPECT_EQ(controller().allow_external_drop, c.host_handles_drops ? FALSE : TRUE);
    ASSERT_EQ(controller().background.has_value(), c.painted.has_value());
    if (c.painted) {
      EXPECT_EQ(controller().background->A, c.painted->A);
      EXPECT_EQ(controller().background->R, c.painted->R);
      EXPECT_EQ(controller().background->G, c.painted->G);
      EXPECT_EQ(controller().background->B, c.painted->B);
    }
    EXPECT_EQ(webview().settings.at("IsWebMessageEnabled"), TRUE) << "the channel needs it";
    EXPECT_EQ(webview().settings.at("IsScriptEnabled"), TRUE);
    host_.reset();
    settle();
  }
}

// Lets EXPECT_TRUE compare two RECTs field by field.
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(GlueSetUp, TheWebViewFillsTheClientAreaAndFollowsResize) {
  start_up();
  RECT client{};
  GetClientRect(window_, &client);
  // Right after start-up, the bounds are the parent's client rectangle.
  EXPECT_TRUE(controller().bounds == client);
  EXPECT_EQ(controller().visible, TRUE);
  EXPECT_EQ(controller().parent, window_);

  // Each resize must become the controller's latest bounds, including a 1×1 rectangle.
  for (const RECT& next : {RECT{0, 0, 320, 200}, RECT{0, 0, 1, 1}, RECT{0, 0, 1920, 1080}}) {
    host_->resize(next);
    EXPECT_TRUE(controller().bounds == next);
  }
  SetWindowPos(window_, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(window_, &client);
  host_->resize(client);
  EXPECT_TRUE(controller().bounds == client);
}

TEST_F(GlueSetUp, EverythingIsInPlaceBeforeTheStartAddressIsOpened) {
  start_up();
  ASSERT_EQ(webview().navigated.size(), 1u);
  EXPECT_EQ(webview().navigated[0], wide(program().origin + "/"));

  const std::vector<std::string> calls = browser().calls();
  // Gives the index of the first call of `method`. A method never called gives calls.size(), so
  // EXPECT_LT fails for it.
  const auto at = [&](std::string_view method) {
    const auto it = std::find(calls.begin(), calls.end(), method);
    return it == calls.end() ? calls.size() : static_cast<std::size_t>(it - calls.begin());
  };
  const std::size_t navigate = at("ICoreWebView2::Navigate");
  ASSERT_LT(navigate, calls.size());
  for (std::string_view before :
       {"ICoreWebView2::AddWebResourceRequestedFilter", "ICoreWebView2::add_WebResourceRequested",
        "ICoreWebView2::add_WebMessageReceived", "ICoreWebView2_4::add_FrameCreated",
        "ICoreWebView2::AddScriptToExecuteOnDocumentCreated",
        "ICoreWebView2Controller::put_Bounds"}) {
    // Every filter, handler, script and the bounds must be in place before navigation, so the
    // first page load is already served and can talk.
    EXPECT_LT(at(before), navigate) << before << " comes too late or not at all";
  }
  // Done may only be reported once Navigate has been called.
  EXPECT_LE(navigate, calls_at_done_) << "done was reported before the start address was opened";

  ASSERT_EQ(webview().scripts.size(), 1u);
  const std::string script = utf8(webview().scripts[0]);
  for (std::string_view piece :
       {"ostrel-invoke", "ostrel-reply", "chrome", "webview", "postMessage", "seq"}) {
    // Script fragments the channel needs, checked by substring only.
    EXPECT_NE(script.find(piece), std::string::npos) << piece;
  }
  ASSERT_FALSE(webview().filters.empty());
  // The glue must not call any method the fakes leave as E_NOTIMPL.
  EXPECT_EQ(browser().unimplemented(), std::vector<std::string>{});
}

// One creation step to fail; the fields left at their defaults succeed.
struct FailingStep {
  const char* what;
  fakes::Creation environment = fakes::Creation::succeeds;
  fakes::Creation controller = fakes::Creation::succeeds;
  fakes::Creation webview = fakes::Creation::succeeds;
  fakes::Creation script = fakes::Creation::succeeds;
};

class GlueCreationFails
    : public GlueTest,
      public ::testing::WithParamInterface<std::tuple<FailingStep, fakes::Delivery>> {
 protected:
  // Each instance fails one step, with completed handlers delivered either at once or posted.
  fakes::Scenario scenario() const override {
    const auto& [step, delivery] = GetParam();
    return {.environment = step.environment,
            .controller = step.controller,
            .webview = step.webview,
            .script = step.script,
            .delivery = delivery};
  }
};

TEST_P(GlueCreationFails, DoneReportsTheFailureOnceAndNothingIsOpened) {
  start(request());
  // An extra 100 ms, so a second report delivered late would still be counted.
  pump_for(100ms);
  settle();
  ASSERT_EQ(outcomes_.size(), 1u);
  ASSERT_TRUE(outcomes_[0].has_value());
  EXPECT_FALSE(outcomes_[0]->description.empty());
  for (const auto& webview : browser().webviews()) EXPECT_TRUE(webview->navigated.empty());
  // A controller created before the failure may be closed, but at most once.
  for (const auto& controller : browser().controllers()) EXPECT_LE(controller->closes, 1);
  host_.reset();
  settle();
  // Dropping the host must not add a second report.
  EXPECT_EQ(outcomes_.size(), 1u);
}

using fakes::Creation;
// Ten failing steps times two deliveries: twenty instances. The fourth field is the script step.
// get_CoreWebView2 is tried with reports_failure and reports_null, and the script with call_fails
// and reports_failure.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, GlueCreationFails,
    ::testing::Combine(
        ::testing::Values(FailingStep{"environment_call", Creation::call_fails},
                          FailingStep{"environment_result", Creation::reports_failure},
                          FailingStep{"environment_null", Creation::reports_null},
                          FailingStep{"controller_call", {}, Creation::call_fails},
                          FailingStep{"controller_result", {}, Creation::reports_failure},
                          FailingStep{"controller_null", {}, Creation::reports_null},
                          FailingStep{"webview_result", {}, {}, Creation::reports_failure},
                          FailingStep{"webview_null", {}, {}, Creation::reports_null},
                          FailingStep{"script_call", {}, {}, {}, Creation::call_fails},
                          FailingStep{"script_result", {}, {}, {}, Creation::reports_failure}),
        ::testing::Values(fakes::Delivery::at_once, fakes::Delivery::posted)),
    [](const auto& info) {
      // For example, "controller_null_posted".
      return std::string(std::get<0>(info.param).what) +
             (std::get<1>(info.param) == fakes::Delivery::at_once ? "_at_once" : "_posted");
    });

// ---------------------------------------------------------------- lifetime

using GlueLifetime = GlueTest;

TEST_F(GlueLifetime, AHostDroppedWhileCreatingOpensNothingAndReportsNothing) {
  // Dropped before the environment arrives, before the controller arrives,
  // and before the script is in place.
  for (std::string_view step : {"CreateCoreWebView2EnvironmentWithOptions",
                                "ICoreWebView2Environment::CreateCoreWebView2Controller",
                                "ICoreWebView2::AddScriptToExecuteOnDocumentCreated"}) {
    SCOPED_TRACE(std::string(step));
    browser().reset();
    outcomes_.clear();
    host_ = WebViewHost::start(fakes::create_environment, request(),
                               [this](Outcome outcome) { outcomes_.push_back(outcome); });
    // Pumps until the glue has made the named call, then drops the host at that exact step.
    pump_until(
        [&] {
          const auto calls = browser().calls();
          return std::find(calls.begin(), calls.end(), step) != calls.end();
        },
        10s);
    host_.reset();
    settle();
    // A host dropped mid-creation must never call done, open any address or leave a fake alive.
    EXPECT_TRUE(outcomes_.empty()) << "a host that is gone reported";
    for (const auto& webview : browser().webviews()) EXPECT_TRUE(webview->navigated.empty());
    EXPECT_EQ(fakes::live_report(), "");
  }
}

TEST_F(GlueLifetime, CloseClosesTheControllerOnceAndAnswersNothingMore) {
  start_up();
  host_->close();
  EXPECT_EQ(controller().closes, 1);
  // After close() no web view is alive, so request() gives nullptr.
  EXPECT_EQ(browser().request(get(program().origin + "/")), nullptr)
      << "the web view is still alive";
  // Resize and a second close after closing must not reach the controller; closes stays at 1.
  host_->resize(RECT{0, 0, 10, 10});
  host_->close();
  host_.reset();
  settle();
  EXPECT_EQ(controller().closes, 1);
}

TEST_F(GlueLifetime, ClosingWhileRequestsAreBeingAnsweredLetsEverythingGo) {
  start_up();
  const std::string o = program().origin;
  std::vector<std::unique_ptr<fakes::Resource>> waiting;
  for (const std::string& uri : {o + "/", o + std::string(kLargeFile), o + "/assets/geo.json"}) {
    // Three requests are raised and not yet answered when the host closes.
    waiting.push_back(browser().request(get(uri)));
  }
  host_->close();
  // Calls up to this point are allowed. After it, no response may be created.
  const std::size_t calls = browser().calls().size();
  settle();
  pump_for(200ms);
  const std::vector<std::string> after = browser().calls();
  for (std::size_t i = calls; i < after.size(); ++i) {
    EXPECT_NE(after[i], "ICoreWebView2Environment::CreateWebResourceResponse")
        << "answered after the web view was closed";
  }
  // The test releases the arguments last, as the web view would.
  waiting.clear();
}

TEST_F(GlueLifetime, ABodyStillBeingReadWhenTheHostGoesEndsAndLetsGo) {
  start_up();
  const std::string uri = program().origin + std::string(kLargeFile);
  auto resource = browser().request(get(uri));
  ASSERT_TRUE(pump_until([&] { return resource->settled(); }));
  auto answer = resource->answer();
  ASSERT_TRUE(answer && answer->content);
  // The arguments are released and the host is dropped while the stream is still unread.
  resource.reset();
  fakes::StreamReader reader(std::move(answer->content), 4096);
  host_.reset();
  // The reader must come to an end, successful or failed, within 60 s.
  ASSERT_TRUE(pump_until([&] { return reader.done(); }, 60s)) << "the reader waits forever";
  const fakes::ReadResult read = reader.take();
  // Either the whole body or a failed read: never an end that cuts it short.
  if (read.failure == S_OK) {
    EXPECT_TRUE(same_bytes(read.bytes, served(uri).body));
  }
  answer.reset();
}

}  // namespace
}  // namespace ostrel::platform
