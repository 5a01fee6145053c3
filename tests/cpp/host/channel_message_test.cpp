/*
 * Checks three steps of the script channel. read_script_call parses the page's JSON message,
 * together with the frame URL, into an optional call that holds the seq as source text, an
 * is_object flag and an optional command. json_string writes text as a JSON string literal.
 * script_reply builds the JSON answer from a seq and a value. The tests cover layout and unknown
 * members, repeated names, string escapes, strict rejection of malformed input, very deep nesting,
 * and round trips through json_string and script_reply.
 */
#include "channel_message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::platform {
namespace {

using namespace std::string_literals;

// One message and what it must read as. command is nullopt when "cmd" is missing or its last value
// is not a string; is_object is true only for the literal true.
struct ReadCase {
  std::string json;
  std::string seq;
  bool is_object;
  std::optional<std::string> command;
};

TEST(ChannelMessage, ReadsTheScriptsCallWhateverTheLayoutOfItsText) {
  const ReadCase cases[] = {
      {R"({"seq":1,"object":true,"cmd":"builtin:app/version"})", "1", true, "builtin:app/version"},
      {" \t\r\n{ \"cmd\" : \"x\" , \"object\" : true , \"seq\" : 12 } \n", "12", true, "x"},
      // Members the script does not send are read past, nested ones included.
      {R"({"extra":{"a":[1,{"b":null}],"c":"}"},"seq":3,"object":true,"cmd":"y","z":[]})", "3",
       true, "y"},
      // The number's text goes back as it came.
      {R"({"seq":-0,"object":true,"cmd":""})", "-0", true, ""},
      {R"({"seq":1.5e+3,"object":true,"cmd":"z"})", "1.5e+3", true, "z"},
      {R"({"seq":2E-1,"object":true,"cmd":"z"})", "2E-1", true, "z"},
      // A call that is no object, or names no string command.
      {R"({"seq":4,"object":false})", "4", false, std::nullopt},
      {R"({"seq":5})", "5", false, std::nullopt},
      {R"({"seq":6,"object":"true","cmd":"x"})", "6", false, "x"},
      {R"({"seq":7,"object":1,"cmd":"x"})", "7", false, "x"},
      {R"({"seq":8,"object":true,"cmd":null})", "8", true, std::nullopt},
      {R"({"seq":9,"object":true,"cmd":42})", "9", true, std::nullopt},
      {R"({"seq":10,"object":true,"cmd":["x"]})", "10", true, std::nullopt},
      {R"({"seq":11,"object":true,"cmd":{"cmd":"x"}})", "11", true, std::nullopt},
      // A name given twice counts as its last value.
      {R"({"seq":1,"seq":2,"object":true,"cmd":"a","cmd":"b"})", "2", true, "b"},
      {R"({"seq":1,"object":true,"cmd":"a","cmd":false,"object":false})", "1", false, std::nullopt},
      {R"({"seq":"1","seq":3,"object":false,"object":true,"cmd":1,"cmd":"c"})", "3", true, "c"},
  };
  // Rows with a repeated name show that the last value wins. A string "1" followed by the number 3
  // gives a call with seq 3, while the reverse order is refused further down.
  for (const ReadCase& test : cases) {
    SCOPED_TRACE(test.json);
    // The frame URL is passed through unchanged into every call's message.
    const auto call = read_script_call(test.json, "http://ostrel.localhost/");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->seq, test.seq);
    EXPECT_EQ(call->message.is_object, test.is_object);
    EXPECT_EQ(call->message.command, test.command);
    EXPECT_EQ(call->message.frame_url, "http://ostrel.localhost/");
  }
}

// Each escaped text is placed between the quotes of "cmd". The expected values that hold a NUL use
// the s suffix so that the std::string keeps the bytes after it.
TEST(ChannelMessage, TheCommandKeepsEveryCharacterItsEscapesStandFor) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(a\u0000b)", "a\0b"s},
      {R"(\u0000)", "\0"s},
      {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
      {R"(\u0041\u00e9\u20AC)", "A\xC3\xA9\xE2\x82\xAC"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      // A surrogate pair is one character; a lone surrogate is replaced.
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      {R"(\uD83D\uDE00)", "\xF0\x9F\x98\x80"},
      {R"(\ud83d)", "\xEF\xBF\xBD"},
      {R"(\ude00)", "\xEF\xBF\xBD"},
      {R"(\ud83dx)", "\xEF\xBF\xBDx"},
      {R"(\ud83d\u0041)",
       "\xEF\xBF\xBD"
       "A"},
      {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"(\ude00\ud83d)", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {R"(builtin:app/version\u0000evil)", "builtin:app/version\0evil"s},
  };
  for (const auto& [escaped, decoded] : cases) {
    SCOPED_TRACE(escaped);
    const auto call = read_script_call(R"({"seq":1,"object":true,"cmd":")" + escaped + "\"}", "");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->message.command, decoded);
  }
}

// The first group is malformed JSON, read strictly: no leading zeros, bare dots, plus signs or
// trailing commas, no raw control characters, no byte order mark, and only shortest-form UTF-8
// within range. The second group is valid JSON that is not a call: it is not an object, or it has
// no seq, or the last seq is not a number.
TEST(ChannelMessage, AnythingButOneJsonObjectWithANumberSeqIsNoCall) {
  const std::string cases[] = {
      // Not JSON.
      "",
      " ",
      "{",
      "}",
      R"({"seq":1,"object":true,"cmd":"x")",
      R"({"seq":1,"object":true,"cmd":"x"}})",
      R"({"seq":1,"object":true,"cmd":"x"} {})",
      R"({"seq":1,"object":true,"cmd":"x"} x)",
      R"({"seq":1,"object":true,"cmd":"x",})",
      R"({,"seq":1})",
      R"({"seq":1,,"cmd":"x"})",
      R"({"seq" 1})",
      R"({"seq":})",
      R"({seq:1})",
      R"({'seq':1})",
      R"({"seq":01})",
      R"({"seq":1.})",
      R"({"seq":.5})",
      R"({"seq":+1})",
      R"({"seq":-})",
      R"({"seq":1e})",
      R"({"seq":1e+})",
      R"({"seq":0x1})",
      R"({"seq":1,"object":tru})",
      R"({"seq":1,"object":True})",
      R"({"seq":1,"object":nul})",
      R"({"seq":1,"cmd":"x)",
      R"({"seq":1,"cmd":"\x"})",
      R"({"seq":1,"cmd":"\u12"})",
      R"({"seq":1,"cmd":"\u12g4"})",
      R"({"seq":1,"cmd":"\ud83d\u12"})",
      R"({"seq":1,"cmd":"\)",
      "{\"seq\":1,\"cmd\":\"a\nb\"}",              // a raw control character
      "{\"seq\":1,\"cmd\":\"a\0b\"}"s,             // a raw NUL
      "{\"seq\":1,\"cmd\":\"\xC0\x80\"}",          // an overlong NUL
      "{\"seq\":1,\"cmd\":\"\xED\xA0\x80\"}",      // a surrogate in UTF-8
      "{\"seq\":1,\"cmd\":\"\xF4\x90\x80\x80\"}",  // beyond U+10FFFF
      "{\"seq\":1,\"cmd\":\"\xE2\x82\"}",          // cut short
      "{\"seq\":1,\"cmd\":\"\xFF\"}",
      "{\"seq\":1,\"x\":\"\x80\"}",
      "\xEF\xBB\xBF{\"seq\":1}",  // a byte order mark
      R"({"seq":1,"x":[1,2})",
      R"({"seq":1,"x":{"a":1]})",
      R"({"seq":1,"x":{"a"}})",
      R"({"seq":1,"x":{1:2}})",
      R"({"seq":1,"x":[1 2]})",
      R"({"seq":1,"x":[,]})",
      R"({"seq":1,"x":[1,]})",
      R"({"seq":1,"x":undefined})",
      R"({"seq":1,"x":NaN})",
      // JSON, but not the script's call.
      "null",
      "1",
      R"("seq")",
      R"([{"seq":1,"object":true,"cmd":"x"}])",
      "{}",
      R"({"object":true,"cmd":"x"})",
      R"({"seq":"1","object":true,"cmd":"x"})",
      R"({"seq":null,"object":true,"cmd":"x"})",
      R"({"seq":1,"seq":"1","object":true,"cmd":"x"})",
  };
  for (const std::string& json : cases) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(read_script_call(json, "http://ostrel.localhost/").has_value());
  }
}

// A million levels of arrays, and of objects, inside "cmd". The reader must not use one stack
// frame per level. The nested value is not a string, so the call still stands with no command.
TEST(ChannelMessage, AnyDepthOfNestingIsReadWithoutRunningOutOfStack) {
  constexpr std::size_t kDepth = 1'000'000;
  std::string arrays(kDepth, '[');
  arrays.append(kDepth, ']');
  std::string objects;
  for (std::size_t i = 0; i < kDepth; ++i) objects.append(R"({"a":)");
  objects.append("1");
  objects.append(kDepth, '}');

  for (const std::string* nested : {&arrays, &objects}) {
    const auto call = read_script_call(R"({"seq":1,"object":true,"cmd":)" + *nested + "}", "");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->message.command, std::nullopt);
    // One bracket too many, or one too few, is no JSON.
    EXPECT_FALSE(read_script_call(R"({"seq":1,"cmd":)" + *nested + "]}", "").has_value());
    // Dropping the first opening bracket leaves one more closer than there are openers.
    EXPECT_FALSE(read_script_call(R"({"seq":1,"cmd":)" + nested->substr(1) + "}", "").has_value());
  }
}

TEST(ChannelMessage, AJsonStringEscapesWhatItMustAndReadsBackAsItsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"builtin:app/version", R"("builtin:app/version")"},
      {"Command a\0b not allowed by ACL"s, R"("Command a\u0000b not allowed by ACL")"},
      {"\"\\/", R"("\"\\/")"},
      {"\b\f\n\r\t\x01\x1f\x7f", "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x80\xA8",
       "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x80\xA8\""},
      // Bytes that are not UTF-8 stand as U+FFFD, one each.
      {"a\xFF"
       "b\xC3",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& [text, json] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(json_string(text), json);
  }

  // Every character below 0x80 and a few beyond reach the reader unchanged.
  std::string all;
  // All 128 ASCII values, NUL included, are put through json_string and read back, which checks
  // that the writer and the reader agree.
  for (int c = 0; c < 0x80; ++c) all.push_back(static_cast<char>(c));
  all.append("\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF");
  const auto call =
      read_script_call(R"({"seq":1,"object":true,"cmd":)" + json_string(all) + "}", "");
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->message.command, all);
}

TEST(ChannelMessage, TheReplyNamesTheCallsSeqAndCarriesTheAnswerAsAString) {
  EXPECT_EQ(script_reply("7", "Command x not allowed by ACL"),
            R"({"seq":7,"value":"Command x not allowed by ACL"})");
  EXPECT_EQ(script_reply("1.5e+3", "a\0\"b"s), R"({"seq":1.5e+3,"value":"a\u0000\"b"})");
  // Read back as the script's own message would be, the reply is one JSON
  // object with the same seq.
  const auto again = read_script_call(script_reply("42", "x\ny"), "");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->seq, "42");
}

}  // namespace
}  // namespace ostrel::platform
