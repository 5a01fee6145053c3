/*
 * Plays the page's loading against the fakes once the program has navigated, and writes what came
 * of it into the report folder. A Visit, kept one per process by visit(), is driven by a thread
 * timer whose ticks call tick(). Each tick advances at most one Stage: wait for the last web
 * view's navigation; fetch the document; fetch what it names plus fixed data files, two missing
 * paths and a POST; fetch what the stylesheets name; post the calls from calls.tsv; settle and
 * write channel.json; release the requests; settle again and write records.json, live.txt and
 * done. Each request's own file is written as soon as it finishes.
 */
#include "page_visit.hpp"

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "fake_text.hpp"
#include "report.hpp"
#include "webview2_fakes.hpp"

namespace ostrel::fakes::loader {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Every raised request's uri is this origin plus a path, and own_path accepts references that
// start with it or are root-relative.
constexpr std::wstring_view kOrigin = L"http://ostrel.localhost";
constexpr UINT kTickMilliseconds = 10;
// Long enough for the largest data file under wine on a slow machine; a
// visit that takes longer is written down as it stands.
constexpr auto kVisitLimit = 120s;
// How long handlers get to finish what they posted to the loop: the channel's
// replies, the releases the program leaves to the UI thread.
constexpr auto kSettleTime = 300ms;
// The chunk size handed to each StreamReader along with an answer's content stream.
constexpr std::size_t kReadChunk = 64 * 1024;

// The files the page fetches as soon as it runs, all at once.
constexpr std::array<std::wstring_view, 9> kDataFiles = {L"cenglishtoostrel.json",
                                                         L"ostreltoenglish.json",
                                                         L"epod.json",
                                                         L"englishtopwo.json",
                                                         L"thesaurus.json",
                                                         L"medical.json",
                                                         L"geo.json",
                                                         L"political.json",
                                                         L"zera.json"};

// A timer of the calling thread: its ticks arrive through the thread's own
// message loop.
class ThreadTimer {
 public:
  // With no window and an id of 0, SetTimer makes a new timer and returns its id, or 0 on failure.
  // The procedure runs when this thread's message loop dispatches the timer's WM_TIMER.
  ThreadTimer(UINT milliseconds, TIMERPROC procedure)
      : id_(SetTimer(nullptr, 0, milliseconds, procedure)) {}
  // Not copyable, since two copies would kill the same timer id.
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
  ~ThreadTimer() { stop(); }
  void stop() {
    // exchange zeroes the id, so a second stop, or the destructor after stop, does nothing.
    if (id_ != 0) KillTimer(nullptr, std::exchange(id_, 0));
  }

 private:
  UINT_PTR id_;
};

// Lowers ASCII letters only; every other byte, UTF-8 sequences included, is kept as it is.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The HTML whitespace characters: space, tab, line feed, carriage return and form feed.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The path of a reference to the application's own origin, or nothing for
// any other place.
std::optional<std::wstring> own_path(std::string_view reference) {
  // Attribute values come raw from the markup, so entities are undone before the reference is
  // judged.
  std::string text(reference);
  // The search restarts from the start after each replacement, so "&amp;amp;" becomes "&amp;" and
  // then "&".
  for (std::size_t at; (at = text.find("&amp;")) != std::string::npos;) text.replace(at, 5, "&");
  const std::string origin = utf8(kOrigin);
  if (text.starts_with(origin + "/")) text.erase(0, origin.size());
  if (!text.starts_with("/") || text.starts_with("//")) return std::nullopt;
  return wide(text);
}

using Attributes = std::map<std::string, std::string, std::less<>>;

// The attributes of each start tag named `name` in `html`.
std::vector<Attributes> tags(std::string_view html, std::string_view name) {
  // A scanner, not a parser: every '<' starts a candidate tag, text and comments included.
  std::vector<Attributes> found;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    ++at;
    std::size_t end = at;
    while (end < html.size() && !blank(html[end]) && html[end] != '>' && html[end] != '/') ++end;
    // A closing tag gives an empty name here, because the '/' stops the name at once, so
    // "</script>" never matches.
    const bool wanted = lower(html.substr(at, end - at)) == name;
    Attributes attributes;
    at = end;
    // Attributes are read for every tag, wanted or not. That way a '>' inside a quoted value does
    // not end the tag early.
    while (at < html.size() && html[at] != '>') {
      // Skipping '/' lets a self-closing "<link ... />" end at its '>'.
      if (blank(html[at]) || html[at] == '/') {
        ++at;
        continue;
      }
      std::size_t name_end = at;
      while (name_end < html.size() && !blank(html[name_end]) && html[name_end] != '=' &&
             html[name_end] != '>' && html[name_end] != '/') {
        ++name_end;
      }
      std::string key = lower(html.substr(at, name_end - at));
      at = name_end;
      std::string value;
      // An attribute without '=' is kept with an empty value.
      if (at < html.size() && html[at] == '=') {
        ++at;
        if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
          const char quote = html[at++];
          const std::size_t close = html.find(quote, at);
          // An unclosed quote takes the rest of the document as the value. Otherwise the scan
          // resumes just past the closing quote.
          const std::size_t stop = close == std::string_view::npos ? html.size() : close;
          value = html.substr(at, stop - at);
          at = stop == html.size() ? stop : stop + 1;
        } else {
          const std::size_t start = at;
          while (at < html.size() && !blank(html[at]) && html[at] != '>') ++at;
          value = html.substr(start, at - start);
        }
      }
      // emplace keeps the first of duplicate attributes; later ones with the same name are
      // dropped.
      attributes.emplace(std::move(key), std::move(value));
    }
    if (wanted) found.push_back(std::move(attributes));
  }
  return found;
}

// Matches whole whitespace-separated tokens without regard to case; the token itself must already
// be lower case, since only the list is lowered. For example, rel="Shortcut Icon" holds "icon".
bool has_token(std::string_view list, std::string_view token) {
  std::size_t at = 0;
  const std::string text = lower(list);
  while (at < text.size()) {
    while (at < text.size() && blank(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    if (std::string_view(text).substr(at, end - at) == token) return true;
    at = end;
  }
  return false;
}

// A path under the origin, and the context its request is raised with.
struct Named {
  std::wstring path;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
};

// What a document names that a web view loads with it: its stylesheets, its
// scripts and its icons.
std::vector<Named> named_by_document(std::string_view html) {
  // Links come first and then scripts, in document order. Duplicates are kept here; raise drops
  // them.
  std::vector<Named> named;
  for (const Attributes& link : tags(html, "link")) {
    const auto rel = link.find("rel");
    const auto href = link.find("href");
    if (rel == link.end() || href == link.end()) continue;
    const auto path = own_path(href->second);
    if (!path) continue;
    // The stylesheet test comes first, so a rel holding both "stylesheet" and "icon" counts as a
    // stylesheet. Other rels, such as preload or manifest, are ignored.
    if (has_token(rel->second, "stylesheet")) {
      named.push_back({*path, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET});
    } else if (has_token(rel->second, "icon") || has_token(rel->second, "apple-touch-icon")) {
      named.push_back({*path, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE});
    }
  }
  for (const Attributes& script : tags(html, "script")) {
    const auto src = script.find("src");
    if (src == script.end()) continue;
    if (const auto path = own_path(src->second)) {
      named.push_back({*path, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT});
    }
  }
  return named;
}

// What a stylesheet names with url(): its fonts and images.
std::vector<Named> named_by_stylesheet(std::string_view css) {
  std::vector<Named> named;
  std::size_t at = 0;
  // Blanks and quotes after "url(" are skipped, and the reference ends at ')' or a quote. So url(
  // "/fonts/a.woff2" ) gives "/fonts/a.woff2", while data: and other-origin references fail
  // own_path.
  while ((at = css.find("url(", at)) != std::string_view::npos) {
    at += 4;
    while (at < css.size() && (blank(css[at]) || css[at] == '"' || css[at] == '\'')) ++at;
    std::size_t end = at;
    while (end < css.size() && css[end] != ')' && css[end] != '"' && css[end] != '\'') ++end;
    const std::string_view reference = css.substr(at, end - at);
    at = end;
    const auto path = own_path(reference);
    if (!path) continue;
    // The kind is judged by the ending only. "/a.woff2?v=1" ends otherwise, so it is raised as an
    // image; every non-font is raised as an image.
    const std::string name = lower(utf8(*path));
    const bool font = name.ends_with(".ttf") || name.ends_with(".otf") || name.ends_with(".woff") ||
                      name.ends_with(".woff2");
    named.push_back({*path, font ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT
                                 : COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE});
  }
  return named;
}

// The headers a web view sends with a request of `context`.
std::vector<Header> request_headers(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  // Headers sent with every request, whatever its context.
  std::vector<Header> headers = {
      {L"User-Agent", L"Mozilla/5.0 (Windows NT 10.0; Win64; x64)"},
      {L"Accept-Language", L"en-GB,en;q=0.9"},
  };
  // The document gets navigation headers; every other context gets a generic Accept and the
  // origin's root as Referer.
  if (context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT) {
    headers.push_back({L"Accept", L"text/html,application/xhtml+xml,*/*;q=0.8"});
    headers.push_back({L"Upgrade-Insecure-Requests", L"1"});
  } else {
    headers.push_back({L"Accept", L"*/*"});
    headers.push_back({L"Referer", std::wstring(kOrigin) + L"/"});
  }
  return headers;
}

// One request of the page and what became of it.
struct Fetch {
  // The request as raised; its uri, context and headers are fixed by raise or raise_post.
  ResourceRequest request;
  // Null when the fakes refused the request; such a fetch is done at once.
  std::unique_ptr<Resource> resource;
  std::optional<Answer> answer;
  // Exists only while the answer's content is being read; reset once its result is taken.
  std::unique_ptr<StreamReader> reader;
  // Stays default-constructed when no body was read, and the request file then reports it so.
  ReadResult read;
  // These four, together with answer, are copied from the resource once it has settled.
  bool raised = false;
  bool deferred = false;
  int completions = 0;
  bool completed_on_ui_thread = false;
  // Set when nothing more will come: no resource, an answer without content, or a body fully read.
  bool done = false;
};

std::string hex(HRESULT result) {
  char text[16];
  // Eight upper-case hex digits; S_OK gives "0x00000000".
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

std::string yes(bool value) { return value ? "yes" : "no"; }

// The request's file: its lines, a blank line, then the body's bytes.
std::string request_file(const Fetch& fetch) {
  std::string head;
  const auto line = [&head](std::string_view key, const std::string& value) {
    head.append(key).append(" ").append(value).append("\n");
  };
  // One "key value" line each, in a fixed order, which whoever reads request files relies on.
  line("uri", utf8(fetch.request.uri));
  line("method", utf8(fetch.request.method));
  line("context", std::to_string(static_cast<int>(fetch.request.context)));
  line("raised", yes(fetch.raised));
  line("deferred", yes(fetch.deferred));
  line("completions", std::to_string(fetch.completions));
  line("completed-on-ui-thread", yes(fetch.completed_on_ui_thread));
  line("answered", yes(fetch.answer.has_value()));
  if (fetch.answer) {
    const Answer& answer = *fetch.answer;
    line("status", std::to_string(answer.status));
    line("reason", utf8(answer.reason));
    line("headers-well-formed", yes(answer.headers_well_formed));
    for (const Header& header : answer.headers) {
      line("header", utf8(header.name) + ": " + utf8(header.value));
    }
  }
  // Without a reader these come from a default ReadResult.
  line("read-ended", yes(fetch.read.ended));
  line("read-failure", hex(fetch.read.failure));
  line("read-pending", std::to_string(fetch.read.pending));
  line("body-length", std::to_string(fetch.read.bytes.size()));
  // The body is appended raw after the blank line, so the file is text only up to there;
  // body-length gives its size.
  return head + "\n" + fetch.read.bytes;
}

// One call the test asks for: which frame posts it, from what address.
struct Call {
  std::wstring frame;  // "main", or the name of a child frame
  std::wstring source;
  std::wstring json;
  // Set by post_calls from what the fakes returned for the post.
  bool delivered = false;
};

// Each line holds frame, source and json, split by tabs. A line with fewer than two tabs is
// skipped, and everything after the second tab, tabs included, is the json.
std::vector<Call> read_calls(const std::filesystem::path& file) {
  std::vector<Call> calls;
  const auto text = read_whole(file);
  if (!text) return calls;
  std::size_t at = 0;
  while (at < text->size()) {
    std::size_t end = text->find('\n', at);
    if (end == std::string::npos) end = text->size();
    const std::string_view line = std::string_view(*text).substr(at, end - at);
    // When the last line has no newline this steps past the end, which ends the loop.
    at = end + 1;
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    calls.push_back({wide(line.substr(0, first)), wide(line.substr(first + 1, second - first - 1)),
                     wide(line.substr(second + 1))});
  }
  return calls;
}

// Names one frame, with the messages it posted and refused, and whether it was destroyed.
std::string frame_json(const FrameRecord& frame) {
  std::vector<std::string> posted;
  std::vector<std::string> refused;
  for (const auto& text : frame.posted) posted.push_back(json_string(text));
  for (const auto& text : frame.refused) refused.push_back(json_string(text));
  return JsonObject()
      .add("name", json_string(frame.name))
      .add("posted", json_array(posted))
      .add("refused", json_array(refused))
      .add("destroyed", json_bool(frame.destroyed))
      .text();
}

std::string strings_json(const std::vector<std::string>& items) {
  std::vector<std::string> quoted;
  for (const auto& item : items) quoted.push_back(json::quote(item));
  return json_array(quoted);
}

// A path given to the environment call, or JSON null when it was not given.
std::string optional_json(const std::optional<std::wstring>& text) {
  return text ? json_string(*text) : "null";
}

// Asks the window for ICON_BIG or ICON_SMALL. It gives null when no icon comes back or icon_pixels
// cannot read it, and otherwise two lower-case hex digits per byte, so byte 0xA5 becomes "a5".
std::string icon_json(HWND window, WPARAM which) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
  const auto pixels = icon_pixels(icon);
  if (!pixels) return "null";
  std::string rgba;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char byte : pixels->rgba) {
    const auto value = static_cast<unsigned char>(byte);
    rgba += kDigits[value >> 4];
    rgba += kDigits[value & 15];
  }
  return JsonObject()
      .add("width", std::to_string(pixels->width))
      .add("height", std::to_string(pixels->height))
      .add("rgba", json::quote(rgba))
      .text();
}

// Where the system puts a window of the same frame that asks for no place
// (CW_USEDEFAULT): a window of this loader's own, made hidden and destroyed
// at once.
std::string default_place(HWND like) {
  RECT outer{};
  if (GetWindowRect(like, &outer) == FALSE) return "null";
  // The probe takes the window's own styles, minus WS_VISIBLE, so it is never shown.
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(like, GWL_STYLE)) & ~WS_VISIBLE;
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(like, GWL_EXSTYLE));
  struct WindowDeleter {
    void operator()(HWND window) const { DestroyWindow(window); }
  };
  // Sized like the window, so the system places a window of the same size. The deleter destroys
  // the probe on every return path.
  const std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter> probe(CreateWindowExW(
      ex_style, L"Static", L"", style, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
      outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  RECT placed{};
  // Null when the probe could not be made or measured.
  if (!probe || GetWindowRect(probe.get(), &placed) == FALSE) return "null";
  return json_rect(placed);
}

// The visit's stages, in the order tick moves through them; each value also indexes kStageNames.
enum class Stage : std::uint8_t {
  navigation,
  document,
  named,
  styled,
  calls,
  replies,
  leftovers,
  finished
};

// Indexed by Stage; the name of the stage that was running is written out on a timeout.
constexpr std::array<std::string_view, 8> kStageNames = {"waiting for the navigation",
                                                         "loading the document",
                                                         "loading what the document names",
                                                         "loading what the stylesheets name",
                                                         "posting the calls",
                                                         "waiting for the replies",
                                                         "waiting for the releases",
                                                         "finished"};

// One playing of the page. Its state is touched only from tick, which runs on the thread that
// called begin.
class Visit {
 public:
  // The deadline counts from construction, that is, from start_page_visit.
  explicit Visit(std::filesystem::path report)
      : report_(std::move(report)), deadline_(Clock::now() + kVisitLimit) {}

  // Ticks arrive only while the calling thread pumps messages, so begin must run on a thread with
  // a message loop.
  void begin() { timer_.emplace(kTickMilliseconds, &Visit::on_tick); }

  static void on_tick(HWND, UINT, UINT_PTR, DWORD);

 private:
  void tick() {
    if (stage_ == Stage::finished) return;
    // On a timeout everything is written at once, without the settle waits, and the stage that was
    // running is recorded.
    if (Clock::now() > deadline_) {
      timed_out_ = std::string(kStageNames[static_cast<std::size_t>(stage_)]);
      write_channel();
      release_fetches();
      write_records();
      finish();
      return;
    }
    switch (stage_) {
      case Stage::navigation:
        if (navigated()) {
          // The document is the first request raised, so it is fetches_.front() from here on,
          // written as request-000.txt.
          raise({{L"/", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT}});
          stage_ = Stage::document;
        }
        break;
      case Stage::document:
        if (all_done()) {
          // A refused document leaves no bytes, and then the document names nothing.
          std::vector<Named> next = named_by_document(fetches_.front().read.bytes);
          for (const Named& named : next) document_named_.push_back(utf8(named.path));
          for (const std::wstring_view name : kDataFiles) {
            next.push_back(
                {L"/assets/" + std::wstring(name), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH});
          }
          next.push_back({L"/404", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH});
          next.push_back({L"/no/such/file", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH});
          // Requests raised from here on are this stage's own. The next stage scans only those
          // whose context is a stylesheet.
          stylesheets_ = fetches_.size();
          raise(next);
          // Raised directly, not through raise, because asked_ already holds "/" from the document
          // and would drop it.
          raise_post();
          stage_ = Stage::named;
        }
        break;
      case Stage::named:
        if (all_done()) {
          std::vector<Named> next;
          for (std::size_t i = stylesheets_; i < fetches_.size(); ++i) {
            if (fetches_[i].request.context != COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET)
              continue;
            for (const Named& named : named_by_stylesheet(fetches_[i].read.bytes)) {
              stylesheets_named_.push_back(utf8(named.path));
              next.push_back(named);
            }
          }
          raise(next);
          stage_ = Stage::styled;
        }
        break;
      case Stage::styled:
        // The calls go out on the next tick, once every fetch, fonts and images included, is done.
        if (all_done()) stage_ = Stage::calls;
        break;
      case Stage::calls:
        // Posted once; the settle time gives the channel's replies time to arrive before
        // channel.json is written.
        post_calls();
        settle_until_ = Clock::now() + kSettleTime;
        stage_ = Stage::replies;
        break;
      case Stage::replies:
        // After the releases a second settle lets those left to the UI thread run before the
        // release counts are recorded.
        if (Clock::now() >= settle_until_) {
          write_channel();
          release_fetches();
          settle_until_ = Clock::now() + kSettleTime;
          stage_ = Stage::leftovers;
        }
        break;
      case Stage::leftovers:
        if (Clock::now() >= settle_until_) {
          write_records();
          finish();
        }
        break;
      case Stage::finished:
        break;
    }
  }

  // Looks only at the last web view made, and only at whether it has navigated anywhere yet.
  static bool navigated() {
    const auto& webviews = browser().webviews();
    return !webviews.empty() && !webviews.back()->navigated.empty();
  }

  // Raises each request not raised before, in one go.
  void raise(const std::vector<Named>& named) {
    for (const Named& item : named) {
      // asked_ is keyed by path alone, so a path named again with another context keeps its first
      // context.
      if (!asked_.insert(item.path).second) continue;
      ResourceRequest request;
      request.uri = std::wstring(kOrigin) + item.path;
      request.context = item.context;
      request.headers = request_headers(item.context);
      start(std::move(request));
    }
  }

  // The document's address posted to, as a form would.
  void raise_post() {
    ResourceRequest request;
    request.uri = std::wstring(kOrigin) + L"/";
    request.method = L"POST";
    request.context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
    request.headers = request_headers(request.context);
    request.headers.push_back({L"Content-Type", L"text/plain;charset=UTF-8"});
    request.headers.push_back({L"Origin", std::wstring(kOrigin)});
    start(std::move(request));
  }

  void start(ResourceRequest request) {
    Fetch& fetch = fetches_.emplace_back();
    fetch.request = std::move(request);
    // A null resource marks the fetch done here. advance then returns at once, so no request file
    // is written for it.
    fetch.resource = browser().request(fetch.request);
    if (!fetch.resource) fetch.done = true;
  }

  // Moves every request on as far as it goes; true when all are done.
  bool all_done() {
    // Every fetch is advanced on each call; the && comes after advance, so one unfinished fetch
    // does not stop the others moving on.
    bool done = true;
    for (std::size_t i = 0; i < fetches_.size(); ++i) {
      advance(fetches_[i], i);
      done = done && fetches_[i].done;
    }
    return done;
  }

  // Two phases. First it waits for the resource to settle and copies its record, starting a reader
  // when the answer has content. Then it waits for the reader and takes its bytes. The file is
  // named by position, so the eighth request writes request-007.txt.
  void advance(Fetch& fetch, std::size_t index) {
    if (fetch.done) return;
    if (!fetch.reader) {
      if (!fetch.resource->settled()) return;
      fetch.raised = fetch.resource->raised();
      fetch.deferred = fetch.resource->deferred();
      fetch.completions = fetch.resource->completions();
      // True only when the resource's completion ran on the fakes' UI thread.
      fetch.completed_on_ui_thread = fetch.resource->completed_on() == browser().ui_thread();
      fetch.answer = fetch.resource->answer();
      if (fetch.answer && fetch.answer->content) {
        fetch.reader = std::make_unique<StreamReader>(fetch.answer->content, kReadChunk);
        return;
      }
    } else {
      if (!fetch.reader->done()) return;
      fetch.read = fetch.reader->take();
      fetch.reader.reset();
    }
    fetch.done = true;
    char name[32];
    std::snprintf(name, sizeof name, "request-%03zu.txt", index);
    write_whole(report_ / name, request_file(fetch));
  }

  void post_calls() {
    // calls.tsv is read now, not at the start, so it only has to exist by this stage.
    calls_ = read_calls(report_ / L"calls.tsv");
    // Each child frame name is created once, on its first call. A failed creation is cached as
    // empty, so later calls to that name are not delivered and creation is not retried.
    std::map<std::wstring, std::optional<std::size_t>> frames;
    for (Call& call : calls_) {
      if (call.frame == L"main") {
        call.delivered = browser().message(call.source, call.json);
        continue;
      }
      auto known = frames.find(call.frame);
      if (known == frames.end()) {
        known = frames.emplace(call.frame, browser().frame_created(call.frame)).first;
      }
      call.delivered =
          known->second && browser().frame_message(*known->second, call.source, call.json);
    }
  }

  void write_channel() const {
    std::vector<std::string> calls;
    for (const Call& call : calls_) {
      calls.push_back(JsonObject()
                          .add("frame", json_string(call.frame))
                          .add("source", json_string(call.source))
                          .add("json", json_string(call.json))
                          .add("delivered", json_bool(call.delivered))
                          .text());
    }
    const auto& webviews = browser().webviews();
    std::vector<std::string> frames;
    // Every frame the fakes made is written, while "main" is the main frame of the last web view
    // only.
    for (const auto& frame : browser().frames()) frames.push_back(frame_json(*frame));
    write_whole(
        report_ / L"channel.json",
        JsonObject()
            .add("calls", json_array(calls))
            .add("main", webviews.empty() ? "null" : frame_json(webviews.back()->main_frame))
            .add("frames", json_array(frames))
            .text());
  }

  void write_records() const {
    const Browser& fake = browser();
    std::vector<std::string> environments;
    for (const EnvironmentCall& call : fake.environment_calls()) {
      environments.push_back(JsonObject()
                                 .add("browser_folder", optional_json(call.browser_folder))
                                 .add("user_data_folder", optional_json(call.user_data_folder))
                                 .add("options", json_bool(call.options))
                                 .add("handler", json_bool(call.handler))
                                 .text());
    }
    std::vector<std::string> controllers;
    for (const auto& controller : fake.controllers()) {
      std::vector<std::string> puts;
      for (const RECT& rect : controller->puts) puts.push_back(json_rect(rect));
      std::string background = "null";
      if (const auto& colour = controller->background) {
        // The background colour, when one was put, is written as [A, R, G, B].
        background = json_array({std::to_string(colour->A), std::to_string(colour->R),
                                 std::to_string(colour->G), std::to_string(colour->B)});
      }
      controllers.push_back(
          JsonObject()
              .add("parent", std::to_string(reinterpret_cast<std::uintptr_t>(controller->parent)))
              .add("bounds", json_rect(controller->bounds))
              .add("puts", json_array(puts))
              .add("visible", json_bool(controller->visible != FALSE))
              .add("background", background)
              .add("allow_external_drop", json_bool(controller->allow_external_drop != FALSE))
              .add("closes", std::to_string(controller->closes))
              .text());
    }
    std::vector<std::string> webviews;
    for (const auto& webview : fake.webviews()) {
      std::vector<std::string> navigated;
      for (const auto& uri : webview->navigated) navigated.push_back(json_string(uri));
      std::vector<std::string> filters;
      for (const auto& [uri, context] : webview->filters) {
        filters.push_back(
            json_array({json_string(uri), std::to_string(static_cast<int>(context))}));
      }
      std::vector<std::string> scripts;
      for (const auto& script : webview->scripts) scripts.push_back(json_string(script));
      JsonObject settings;
      for (const auto& [name, value] : webview->settings)
        settings.add(name, json_bool(value != FALSE));
      webviews.push_back(JsonObject()
                             .add("navigated", json_array(navigated))
                             .add("filters", json_array(filters))
                             .add("scripts", json_array(scripts))
                             .add("settings", settings.text())
                             .text());
    }
    std::string window = "null";
    // The window is the first controller's parent. Its client rect, screen origin, icons and
    // default placement are read from the live window at this moment.
    if (!fake.controllers().empty()) {
      const HWND parent = fake.controllers().front()->parent;
      RECT client{};
      const bool read = GetClientRect(parent, &client) != FALSE;
      POINT origin{0, 0};
      const bool placed = ClientToScreen(parent, &origin) != FALSE;
      window = JsonObject()
                   .add("hwnd", std::to_string(reinterpret_cast<std::uintptr_t>(parent)))
                   .add("client", read ? json_rect(client) : "null")
                   .add("client_origin",
                        placed ? json_array({std::to_string(origin.x), std::to_string(origin.y)})
                               : "null")
                   .add("icon_big", icon_json(parent, ICON_BIG))
                   .add("icon_small", icon_json(parent, ICON_SMALL))
                   .add("default_place", default_place(parent))
                   .text();
    }
    std::vector<std::string> releases;
    // One entry for each content-release count the fakes recorded.
    for (const ULONG left : fake.content_releases()) releases.push_back(std::to_string(left));
    write_whole(report_ / L"records.json",
                JsonObject()
                    .add("environment_calls", json_array(environments))
                    .add("controllers", json_array(controllers))
                    .add("webviews", json_array(webviews))
                    .add("window", window)
                    .add("document_named", strings_json(document_named_))
                    .add("stylesheets_named", strings_json(stylesheets_named_))
                    .add("unimplemented", strings_json(fake.unimplemented()))
                    .add("off_thread", strings_json(fake.off_thread()))
                    .add("content_releases", json_array(releases))
                    .add("timed_out", timed_out_ ? json::quote(*timed_out_) : "null")
                    .text());
  }

  // The page lets go of every request it made, as a web view does once it
  // has read the bodies.
  void release_fetches() {
    // A reader still running has its result taken before it is dropped, and each resource is
    // released before its pointer goes.
    for (Fetch& fetch : fetches_) {
      if (fetch.reader) static_cast<void>(fetch.reader->take());
      fetch.reader.reset();
      fetch.answer.reset();
      if (fetch.resource) fetch.resource->release();
      fetch.resource.reset();
    }
  }

  void finish() {
    // The stage is set first, so any tick that still comes returns at once; resetting the timer
    // kills it. done is written last, so its presence means every other file is written.
    stage_ = Stage::finished;
    timer_.reset();
    write_whole(report_ / L"live.txt", live_report());
    write_whole(report_ / L"done", timed_out_ ? "timed out " + *timed_out_ + "\n" : "ok\n");
  }

  std::filesystem::path report_;
  Clock::time_point deadline_;
  Clock::time_point settle_until_{};
  Stage stage_ = Stage::navigation;
  std::optional<ThreadTimer> timer_;
  std::vector<Fetch> fetches_;
  std::set<std::wstring> asked_;
  std::size_t stylesheets_ = 0;  // where the requests the document named begin
  std::vector<std::string> document_named_;
  std::vector<std::string> stylesheets_named_;
  std::vector<Call> calls_;
  std::optional<std::string> timed_out_;
  // Set by on_tick for the length of one tick.
  bool ticking_ = false;
};

// The one visit of this process.
std::unique_ptr<Visit>& visit() {
  // Lives until the process exits; on_tick finds the visit through it.
  static std::unique_ptr<Visit> instance;
  return instance;
}

void Visit::on_tick(HWND, UINT, UINT_PTR, DWORD) {
  Visit* current = visit().get();
  // A tick that pumps messages itself must not run the next one inside it.
  if (current == nullptr || current->ticking_) return;
  current->ticking_ = true;
  current->tick();
  current->ticking_ = false;
}

}  // namespace

// Called after the environment's creation has started. Later calls are ignored, keeping the first
// visit and its report folder.
void start_page_visit(std::filesystem::path report) {
  auto& current = visit();
  if (current) return;  // one page a process
  current = std::make_unique<Visit>(std::move(report));
  current->begin();
}

}  // namespace ostrel::fakes::loader
