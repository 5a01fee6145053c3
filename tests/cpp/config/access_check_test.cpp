/*
 * Tests the decision on whether a command may run. check_command_access takes the tables from
 * build_access_tables, a command key and the calling page, and returns a verdict with the grants
 * that matched or the refusal text. Keys with the "builtin:" prefix need a grant whose window,
 * webview and origin patterns fit the page, and a denial that fits the page overrides them. Other
 * keys go to the application unless the page is remote or app commands are checked.
 * classify_page_origin decides whether a page is local, and PermissionAuthority holds the tables
 * for checks from many threads.
 */
#include "access_check.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "permission_authority.hpp"
#include "shell_vocabulary.hpp"
#include "text_bytes.hpp"

namespace ostrel::config {
namespace {

// local_page builds its URL as this origin plus "/", which the Pages cases below class as local.
constexpr std::string_view kOrigin = "http://ostrel.localhost";

// A page classed local, with window and webview labels defaulting to "main", the label that every
// default grant's first window pattern must hold.
CallingPage local_page(std::string window = "main", std::string webview = "main") {
  return {PageOrigin::local, std::string(kOrigin) + "/", std::move(window), std::move(webview)};
}

// A remote page in the given window; its webview label is always "main".
CallingPage remote_page(std::string window = "main") {
  return {PageOrigin::remote, "https://example.org/", std::move(window), "main"};
}

// Each test builds its own tables; tests that change them work on a separate copy.
class AccessCheck : public testing::Test {
 protected:
  const AccessTables tables = build_access_tables();
};

// Every key that has grants must run from a local page in window main, with exactly one grant in
// the decision, and that grant's first window pattern must be "main".
TEST_F(AccessCheck, EveryGrantedCommandRunsFromTheApplicationOriginWithItsOneGrant) {
  for (const auto& [key, grants] : tables.grants) {
    const auto decision = check_command_access(tables, key, local_page());
    EXPECT_EQ(decision.verdict, Verdict::run_builtin) << key;
    ASSERT_EQ(decision.grants.size(), 1u) << key;
    EXPECT_EQ(decision.grants.front().window_patterns.front().text(), "main");
  }
}

// The same keys from a remote page in window main are all refused, and the error has the fixed
// form "Command <key> not allowed by ACL".
TEST_F(AccessCheck, AnotherOriginInWindowMainIsRefusedWithTheAclText) {
  for (const auto& [key, grants] : tables.grants) {
    const auto decision = check_command_access(tables, key, remote_page());
    EXPECT_EQ(decision.verdict, Verdict::refused) << key;
    EXPECT_EQ(decision.error, "Command " + key + " not allowed by ACL");
  }
}

// Commands the catalogue lists but no granted default set names.
struct Refused {
  // Name of the module whose commands are checked.
  std::string_view module;
  // How many of that module's commands a local page in window main is refused.
  std::size_t refused;
};

class RefusedDefaults : public testing::TestWithParam<Refused> {
 protected:
  const AccessTables tables = build_access_tables();
};

TEST_P(RefusedDefaults, AreRefusedEvenFromTheApplicationOrigin) {
  // Finds the module by name among builtin_modules; if no name matches, the lambda returns
  // logging_module instead.
  const auto& module = [&]() -> const ModuleVocabulary& {
    for (const auto& m : builtin_modules()) {
      if (m.name == GetParam().module) return m;
    }
    return logging_module();
  }();
  std::size_t refused = 0;
  for (const auto command : module.commands) {
    const std::string key = command_key(module.name, command);
    const auto decision = check_command_access(tables, key, local_page());
    // A refusal carries the ACL text and no grants, whatever the module.
    if (decision.verdict == Verdict::refused) {
      ++refused;
      EXPECT_EQ(decision.error, "Command " + key + " not allowed by ACL");
      EXPECT_TRUE(decision.grants.empty());
    }
  }
  EXPECT_EQ(refused, GetParam().refused);
}

// Modules with 0 must have every listed command granted; window leaves 50 refused, webview 14, app
// 7 and logging 1. The last argument names each instantiation after its module.
INSTANTIATE_TEST_SUITE_P(Modules, RefusedDefaults,
                         testing::Values(Refused{"app", 7}, Refused{"webview", 14},
                                         Refused{"window", 50}, Refused{"event", 0},
                                         Refused{"image", 0}, Refused{"menu", 0},
                                         Refused{"path", 0}, Refused{"resources", 0},
                                         Refused{"tray", 0}, Refused{"logging", 1}),
                         [](const auto& info) { return std::string(info.param.module); });

// Two of app's refused commands: neither may run, even from the application origin.
TEST_F(AccessCheck, ExitAndRestartAreNotGranted) {
  for (const auto command : {"exit", "restart"}) {
    EXPECT_EQ(check_command_access(tables, command_key("app", command), local_page()).verdict,
              Verdict::refused);
  }
}

class LabelCase : public testing::TestWithParam<std::string> {
 protected:
  const AccessTables tables = build_access_tables();
};

// The window label must equal "main" byte for byte, so a case change, a trailing space, a prefix,
// a longer label, the empty label and a label with a non-ASCII byte all miss, while the webview
// label stays "main".
TEST_P(LabelCase, AWindowLabelOtherThanMainMatchesNoGrant) {
  const std::string key = command_key("window", "title");
  const auto decision = check_command_access(tables, key, local_page(GetParam(), "main"));
  EXPECT_EQ(decision.verdict, Verdict::refused);
  EXPECT_EQ(decision.error, "Command " + key + " not allowed by ACL");
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelCase,
                         testing::Values("Main", "MAIN", "mAin", "main ", "mai", "main2", "",
                                         "ma\xFFin"));

// With the exact "builtin:" prefix, any byte difference in module or command, including a trailing
// space or an appended NUL, finds no grant and is refused.
TEST_F(AccessCheck, KeysAreComparedByteForByte) {
  using namespace std::string_view_literals;
  for (const auto key :
       {"builtin:window/Title"sv, "builtin:Window/title"sv, "builtin:window/title "sv,
        "builtin:window/title\0"sv, "builtin:window/titl"sv}) {
    EXPECT_EQ(check_command_access(tables, key, local_page()).verdict, Verdict::refused) << key;
  }
  // Without the exact prefix it is not a built-in command at all.
  EXPECT_EQ(check_command_access(tables, "Builtin:window/title", local_page()).verdict,
            Verdict::app_command);
}

// kChannelFetchCommand runs even with empty tables, from other windows and from remote pages, and
// its decision lists no grants.
TEST(AccessCheckChannel, TheChannelDataCommandRunsWithoutAnyGrant) {
  const AccessTables empty;
  for (const auto& page : {local_page(), local_page("other"), remote_page()}) {
    const auto decision = check_command_access(empty, kChannelFetchCommand, page);
    EXPECT_EQ(decision.verdict, Verdict::run_builtin);
    EXPECT_TRUE(decision.grants.empty());
  }
}

// Keys without the built-in prefix from a local page go to the application in any window and in
// any form, even empty or containing "/" and ":"; not_found_message gives the text used when the
// application does not have them.
TEST_F(AccessCheck, AppCommandsFromALocalPageGoToTheApplicationAndAreNotFound) {
  for (const std::string key : {"greet", "lookup_word", "window/title", "", "host:window"}) {
    const auto decision = check_command_access(tables, key, local_page("anything"));
    EXPECT_EQ(decision.verdict, Verdict::app_command) << key;
    EXPECT_EQ(not_found_message(key), "Command " + key + " not found");
  }
}

// From a remote page an app command needs a grant, and the default tables hold none for "greet",
// so it is refused.
TEST_F(AccessCheck, AppCommandsFromARemotePageNeedAGrantThatNeverExists) {
  const auto decision = check_command_access(tables, "greet", remote_page());
  EXPECT_EQ(decision.verdict, Verdict::refused);
  EXPECT_EQ(decision.error, "Command greet not allowed by ACL");
}

// With checks_app_commands set, app commands need a grant even from local pages.
TEST_F(AccessCheck, CheckedAppCommandsNeedAGrantFromLocalPagesToo) {
  AccessTables checked = build_access_tables();
  checked.checks_app_commands = true;
  EXPECT_EQ(check_command_access(checked, "greet", local_page()).verdict, Verdict::refused);
}

// The denial is a copy of title's own grants, so it fits the local page and wins over them. The
// same denial also refuses kChannelFetchCommand, which otherwise needs no grant, while window/list
// has no denial and still runs.
TEST_F(AccessCheck, ADeniedGrantRefusesWhateverGrantsHold) {
  AccessTables denying = build_access_tables();
  const std::string key = command_key("window", "title");
  denying.denied_grants[key] = denying.grants.at(key);
  denying.denied_grants[std::string(kChannelFetchCommand)] = denying.grants.at(key);
  EXPECT_EQ(check_command_access(denying, key, local_page()).verdict, Verdict::refused);
  EXPECT_EQ(check_command_access(denying, kChannelFetchCommand, local_page()).verdict,
            Verdict::refused);
  EXPECT_EQ(check_command_access(denying, command_key("window", "list"), local_page()).verdict,
            Verdict::run_builtin);
}

// The denial's window pattern "other" does not fit the page's window "main", so the grant still
// decides and the command runs.
TEST_F(AccessCheck, ADenialThatDoesNotApplyToThePageLeavesTheGrantInForce) {
  AccessTables denying = build_access_tables();
  const std::string key = command_key("window", "title");
  CommandGrant other_window;
  other_window.window_patterns.push_back(must_succeed(WildcardPattern::compile("other")));
  denying.denied_grants[key] = {other_window};
  EXPECT_EQ(check_command_access(denying, key, local_page()).verdict, Verdict::run_builtin);
}

// A grant with only a webview pattern matches on the webview label ("panel-7" against "panel-*")
// whatever the window is. A grant with a RemoteOrigin pattern lets a remote page in window main
// run the command. In each case the decision holds only the grant that matched, and a remote URL
// outside the pattern is refused.
TEST(AccessCheckPatterns, WebviewPatternsAndRemoteGrantsApplyAsWritten) {
  AccessTables tables;
  CommandGrant by_webview;
  by_webview.webview_patterns.push_back(must_succeed(WildcardPattern::compile("panel-*")));
  CommandGrant remote;
  remote.origin = RemoteOrigin{must_succeed(WildcardPattern::compile("https://example.org/*"))};
  remote.window_patterns.push_back(must_succeed(WildcardPattern::compile("main")));
  tables.grants["builtin:window/title"] = {by_webview, remote};

  CallingPage in_panel = local_page("other", "panel-7");
  auto decision = check_command_access(tables, "builtin:window/title", in_panel);
  EXPECT_EQ(decision.verdict, Verdict::run_builtin);
  EXPECT_EQ(decision.grants.size(), 1u);

  decision = check_command_access(tables, "builtin:window/title", remote_page());
  EXPECT_EQ(decision.verdict, Verdict::run_builtin);
  ASSERT_EQ(decision.grants.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<RemoteOrigin>(decision.grants.front().origin));

  CallingPage elsewhere = remote_page();
  elsewhere.url = "https://evil.example/";
  EXPECT_EQ(check_command_access(tables, "builtin:window/title", elsewhere).verdict,
            Verdict::refused);
}

// application defaults to kOrigin and ostrel_registered to true; program overrides both.
struct OriginCase {
  std::string_view page;
  PageOrigin expected;
  // The application origin, and whether the host registers "ostrel" besides.
  std::string_view application = kOrigin;
  bool ostrel_registered = true;
};

// As the program classes the calling frame: the application origin
// "ostrel://localhost", and no other scheme of the host's.
OriginCase program(std::string_view page, PageOrigin expected) {
  return {page, expected, "ostrel://localhost", false};
}

class PageOrigins : public testing::TestWithParam<OriginCase> {};

// registered is an empty span when ostrel_registered is false, so only the application origin can
// make a page local. Across the sets, escapes in the host are decoded first ("%4COCALHOST" is
// local), user info before "@" is ignored, and a bracketed address, a non-ASCII host, a bad escape
// anywhere or port 65536 makes the page remote.
TEST_P(PageOrigins, AreLocalOnlyWhenTheHostServedThem) {
  const OriginCase& c = GetParam();
  const std::string_view ostrel[] = {"ostrel"};
  const std::span<const std::string_view> registered =
      c.ostrel_registered ? std::span<const std::string_view>(ostrel)
                          : std::span<const std::string_view>();
  EXPECT_EQ(classify_page_origin(c.page, c.application, registered), c.expected) << c.page;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageOrigins,
    testing::Values(OriginCase{"http://ostrel.localhost/", PageOrigin::local},
                    OriginCase{"http://ostrel.localhost/index.html?x#y", PageOrigin::local},
                    OriginCase{"http://OSTREL.localhost/", PageOrigin::local},
                    OriginCase{"http://ostrel.localhost:80/", PageOrigin::local},
                    OriginCase{"ostrel://anything/", PageOrigin::local},
                    // Scheme and host decide; the port is not looked at.
                    OriginCase{"http://ostrel.localhost:8080/", PageOrigin::local},
                    OriginCase{"https://ostrel.localhost/", PageOrigin::remote},
                    OriginCase{"http://ostrel.localhost.evil.example/", PageOrigin::remote},
                    OriginCase{"http://evil.example/ostrel.localhost", PageOrigin::remote},
                    OriginCase{"about:blank", PageOrigin::remote},
                    OriginCase{"not a url", PageOrigin::remote},
                    OriginCase{"", PageOrigin::remote}));

// Scheme and host compare without regard to case.
INSTANTIATE_TEST_SUITE_P(
    ProgramPages, PageOrigins,
    testing::Values(program("ostrel://localhost/", PageOrigin::local),
                    program("ostrel://localhost", PageOrigin::local),
                    program("ostrel://LOCALHOST/", PageOrigin::local),
                    program("OSTREL://localhost/", PageOrigin::local),
                    program("OsTrEl://LocalHost/assets/geo.json?x=1#y", PageOrigin::local),
                    program("ostrel://localhost?x", PageOrigin::local),
                    program("ostrel://localhost:1/", PageOrigin::local),
                    program("ostrel://localhost:8080/", PageOrigin::local),
                    program("OSTREL://LOCALHOST:8080/index.html", PageOrigin::local),
                    program("ostrel://evil:8080/", PageOrigin::remote),
                    program("ostrel://localhost.evil/", PageOrigin::remote),
                    program("ostrel://localhostx/", PageOrigin::remote),
                    program("ostrel://evil/ostrel://localhost/", PageOrigin::remote),
                    program("http://localhost/", PageOrigin::remote),
                    program("data:text/html,hi", PageOrigin::remote),
                    program("about:blank", PageOrigin::remote),
                    // Addresses GLib parses but cannot write back.
                    program("ostrel:/.//x", PageOrigin::remote),
                    program("ostrel:/.//localhost/", PageOrigin::remote),
                    program(std::string_view("ostrel://localhost\0/", 20), PageOrigin::remote),
                    program("", PageOrigin::remote)));

// Escapes in the host are decoded before the comparison; a host outside
// ASCII is never the application's, whatever it might fold to.
INSTANTIATE_TEST_SUITE_P(EscapedPages, PageOrigins,
                         testing::Values(program("ostrel://%4COCALHOST/", PageOrigin::local),
                                         program("ostrel://localhost/%zz", PageOrigin::remote),
                                         program("ostrel://local%zzhost/", PageOrigin::remote),
                                         program("ostrel://localhost%2e/", PageOrigin::remote),
                                         program("ostrel://localho\xc5\xbft/", PageOrigin::remote),
                                         program("ostrel://\xef\xbd\x8cocalhost/",
                                                 PageOrigin::remote),
                                         program("ostrel://[::1]/", PageOrigin::remote),
                                         program("ostrel://u@localhost/", PageOrigin::local),
                                         program("ostrel://localhost:65536/", PageOrigin::remote)));

// Two byte strings and whether ascii_equal_ignoring_case must call them equal.
struct CaseCompare {
  std::string_view a;
  std::string_view b;
  bool equal;
};

class AsciiCase : public testing::TestWithParam<CaseCompare> {};

// Each pair is checked in both orders, so the comparison must be symmetric.
TEST_P(AsciiCase, OnlyAsciiLettersFoldAndLengthsMustAgree) {
  EXPECT_EQ(ascii_equal_ignoring_case(GetParam().a, GetParam().b), GetParam().equal)
      << GetParam().a << " / " << GetParam().b;
  EXPECT_EQ(ascii_equal_ignoring_case(GetParam().b, GetParam().a), GetParam().equal);
}

// Only A–Z and a–z fold: punctuation and control bytes that differ by 0x20 stay unequal, bytes
// above 0x7F must match exactly, NUL is an ordinary byte and strings of different length are never
// equal.
INSTANTIATE_TEST_SUITE_P(
    Pairs, AsciiCase,
    testing::Values(CaseCompare{"ostrel", "OSTREL", true}, CaseCompare{"OsTrEl", "oStReL", true},
                    CaseCompare{"", "", true}, CaseCompare{"Az", "aZ", true},
                    CaseCompare{"ostrel", "ostre", false}, CaseCompare{"a", "b", false},
                    // Pairs one bit (0x20) apart that are not letters.
                    CaseCompare{"@", "`", false}, CaseCompare{"[", "{", false},
                    CaseCompare{"]", "}", false}, CaseCompare{"^", "~", false},
                    CaseCompare{"0", "\x10", false},
                    // Bytes of other characters stay as they are.
                    CaseCompare{"\xc3\xa9", "\xc3\x89", false},  // "é" and "É"
                    CaseCompare{"\xc9", "\xe9", false}, CaseCompare{"\xc3", "\xe3", false},
                    CaseCompare{"\xff", "\xff", true}, CaseCompare{"X\xc3\xa9", "x\xc3\xa9", true},
                    // A NUL is compared like any other byte.
                    CaseCompare{std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
                    CaseCompare{std::string_view("a\0b", 3), std::string_view("a\0c", 3), false},
                    CaseCompare{std::string_view("a\0", 2), "a", false}));

TEST(PermissionAuthority, ChecksFromManyThreadsAgree) {
  // The scope cache starts empty; 92 is the number of command keys with grants in the default
  // tables.
  const PermissionAuthority authority(build_access_tables());
  EXPECT_EQ(authority.scope_cache_size(), 0u);
  EXPECT_EQ(authority.tables().grants.size(), 92u);
  std::vector<std::jthread> threads;
  // Atomic because all four threads add to the same counter.
  std::atomic<int> granted = 0;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (authority.check("builtin:window/title", local_page()).verdict == Verdict::run_builtin) {
          ++granted;
        }
      }
    });
  }
  // Destroying the jthreads joins them, so every one of the 4 × 200 = 800 checks has finished
  // before the total is read, and each must have been granted.
  threads.clear();
  EXPECT_EQ(granted.load(), 800);
}

}  // namespace
}  // namespace ostrel::config
