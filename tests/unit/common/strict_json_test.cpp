/*
 * Checks what parse_strict_json refuses, what it keeps and how it treats text from outside the
 * program. Refusals cover duplicate keys, NUL bytes, a byte-order mark, deep nesting and trailing
 * text; accepted input must keep its key order and number kinds. One test uses a very large
 * object, so that a slow duplicate check would show, and the last one runs the outside mode, which
 * accepts more but still applies the other rules.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/strict_json.h"

using namespace nuvra;

// An empty error_part is found in any message, so those cases only require a failure. Texts with a
// NUL byte are given an explicit length, because construction from a plain literal would stop at
// the NUL. The first of them has 12 bytes of valid JSON, hence offset 12.
TEST(StrictJson, RefusesWhatTheDefaultParserLetsThrough) {
  struct Case {
    const char* name;
    std::string text;
    const char* error_part;
  };
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{}", "byte-order mark"},
      {"trailing text", "{} x", ""},
      {"second value", "{}{}", ""},
      {"duplicate top-level key", R"({"a":1,"a":2})", "duplicate key `a`"},
      {"duplicate deep key", R"({"a":[{"b":{"c":1,"d":2,"c":3}}]})", "duplicate key `c`"},
      {"syntax error", "{", ""},
      {"comment", "{/* x */}", ""},
      {"invalid UTF-8 in a string", "{\"a\":\"\xC3\x28\"}", ""},
      {"number overflow", "[1e400]", ""},
      {"too deep", std::string(200, '[') + std::string(200, ']'), "nesting"},
      {"garbage after a NUL byte", std::string("{\"grip\":130}\0garbage", 20), "NUL byte at offset 12"},
      {"a lone NUL after the value", std::string("{}\0", 3), "NUL byte"},
      {"a NUL byte inside a string", std::string("{\"a\":\"x\0y\"}", 11), "NUL byte"},
      {"a NUL byte first", std::string("\0{}", 3), "NUL byte at offset 0"},
  };
  for (const auto& c : cases) {
    auto r = parse_strict_json(c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    // The prefix of nlohmann's own exception texts must not reach the caller.
    EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
  }
}

// The kind follows the spelling, not the value: 1.0 and 1e2 are floats although both are whole
// numbers. The keys are not in alphabetical order, so a sorting container would fail the
// comparison.
TEST(StrictJson, KeepsOrderNumberKindsAndSurroundingWhitespace) {
  auto r = parse_strict_json(" \t\r\n{\"z\":1,\"a\":-2,\"m\":1.0,\"e\":1e2,\"s\":\"zażółć\",\"n\":null,"
                             "\"o\":{\"a\":{},\"b\":[]},\"same\":[{\"k\":1},{\"k\":2}]}\n ");
  ASSERT_TRUE(r.ok()) << r.error();
  const Json& j = *r;
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "e", "s", "n", "o", "same"}));
  EXPECT_TRUE(j["z"].is_number_unsigned());
  EXPECT_TRUE(j["a"].is_number_integer());
  EXPECT_TRUE(j["m"].is_number_float());
  EXPECT_TRUE(j["e"].is_number_float());
  EXPECT_EQ(j["s"], "zażółć");
  EXPECT_TRUE(j["n"].is_null());
  EXPECT_TRUE(j["o"]["a"].is_object());
  EXPECT_EQ(j["same"][1]["k"], 2);  // the same key in sibling objects is no duplicate
}

TEST(StrictJson, ReadsScalarRoots) {
  EXPECT_EQ(*parse_strict_json("\"x\""), "x");
  EXPECT_EQ(*parse_strict_json("true"), true);
  EXPECT_FALSE(parse_strict_json("").ok());
}

// Every key of one large object is checked against the others; the whole read stays linear, so
// this finishes in well under a second where a scan per key would take minutes.
TEST(StrictJson, LargeObjectsKeepEveryKeyAndStillCatchARepeat) {
  constexpr int kKeys = 200'000;
  std::string text = "{";
  // The closing brace is left off so that the same text can be extended with a repeated key below.
  for (int i = 0; i < kKeys; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  auto r = parse_strict_json(text + "}");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), static_cast<std::size_t>(kKeys));
  int expected = 0;
  for (auto it = r->begin(); it != r->end(); ++it, ++expected) {
    ASSERT_EQ(it.key(), "k" + std::to_string(expected));
    ASSERT_EQ(it.value(), expected);
  }
  EXPECT_EQ((*r)["k199999"], 199999);

  // The repeated key first appeared far from the end, so comparing only neighbouring keys would
  // not find it.
  auto repeated = parse_strict_json(text + ",\"k123456\":0}");
  ASSERT_FALSE(repeated.ok());
  EXPECT_NE(repeated.error().find("duplicate key `k123456`"), std::string::npos) << repeated.error();
}

// A text from outside is read with the valid JSON that nlohmann refuses put right, and every other
// rule of the reader holds for it; the program's own files still refuse such a text.
TEST(StrictJson, TextFromOutsideReadsLoneSurrogatesAndNumbersBeyondTheDoubleRange) {
  // The raw string leaves the escapes for the parser to decode. A lone high or low surrogate
  // becomes U+FFFD (EF BF BD), in keys as well as values, while the proper pair d83c dfb5 still
  // gives the single character U+1F3B5. Numbers beyond the double range become infinity with their
  // sign.
  auto outside = parse_strict_json(R"({"a":"x\ud800","\udc00":[1e400,-1e400,2.5,"\ud83c\udfb5"]})", JsonFrom::Outside);
  ASSERT_TRUE(outside.ok()) << outside.error();
  EXPECT_EQ((*outside)["a"], "x\xEF\xBF\xBD");
  const Json& list = (*outside)["\xEF\xBF\xBD"];
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(list[1].get<double>(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(list[2].get<double>(), 2.5);
  EXPECT_EQ(list[3], "\xF0\x9F\x8E\xB5");
  for (const char* own : {R"(["x\ud800"])", "[1e400]"}) EXPECT_FALSE(parse_strict_json(own).ok()) << own;

  // Each text has a lone surrogate that outside mode would accept in a string, next to an error it
  // must still report: a repeated key, trailing text, an unclosed string, and an escape outside
  // any string.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"a":"\ud800","a":1})", "duplicate key `a`"},
      {R"(["\ud800"] x)", ""},
      {R"(["\ud800)", ""},
      {R"([\ud800])", ""},
  };
  for (const auto& [text, part] : refused) {
    auto r = parse_strict_json(text, JsonFrom::Outside);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_NE(r.error().find(part), std::string::npos) << text << ": " << r.error();
    EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
  }
}
