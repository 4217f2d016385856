#include <gtest/gtest.h>

#include "common/strict_json.h"

using namespace nuvra;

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
  };
  for (const auto& c : cases) {
    auto r = parse_strict_json(c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
  }
}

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
