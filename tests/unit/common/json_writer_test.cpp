/*
 * Checks the exact text write_json produces in both styles, the shortest decimal forms of floats
 * and doubles, and the clamping done by saturate_cast. Float values are also read back through
 * parse_strict_json to show that no bits are lost on the way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/json_writer.h"
#include "common/saturate.h"
#include "common/strict_json.h"

using namespace nuvra;

// Keys come out in the order they were added, empty containers stay on one line, letters outside
// ASCII are not escaped, and no newline follows the last brace.
TEST(JsonWriter, IndentedFormIsExact) {
  Json j = Json::object();
  j["entries"] = Json::array();
  j["obj"] = Json::object();
  j["list"] = Json::array({1, Json::object({{"a", true}}), nullptr});
  j["name"] = "zażółć \"x\"\n";
  j["last"] = -3;
  auto text = write_json(j);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text,
            "{\n"
            "  \"entries\": [],\n"
            "  \"obj\": {},\n"
            "  \"list\": [\n"
            "    1,\n"
            "    {\n"
            "      \"a\": true\n"
            "    },\n"
            "    null\n"
            "  ],\n"
            "  \"name\": \"zażółć \\\"x\\\"\\n\",\n"
            "  \"last\": -3\n"
            "}");
}

TEST(JsonWriter, CompactForm) {
  Json j = Json::object({{"kinds", Json::array({"wormhole"})}, {"version", "1.1.0"}});
  EXPECT_EQ(*write_json(j, JsonStyle::Compact), R"({"kinds":["wormhole"],"version":"1.1.0"})");
}

TEST(JsonWriter, InvalidUtf8Fails) {
  // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
  Json j = Json::object({{"a", std::string("\xC3\x28")}});
  EXPECT_FALSE(write_json(j).ok());
}

// Widened to double and printed as such, 0.1f would read 0.10000000149011612. The last two cases
// are the largest finite float and the smallest positive one.
TEST(JsonWriter, F32FieldsUseTheShortestFloatDecimal) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.1f, "0.1"},   {1.0f, "1.0"},     {0.5f, "0.5"},      {-12.0f, "-12.0"},
      {1000.0f, "1000.0"}, {0.3f, "0.3"}, {16000.0f, "16000.0"}, {1.4142135f, "1.4142135"},
      {3.4028235e38f, "3.4028235e+38"},   {1e-45f, "1e-45"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f32_text(c.value), c.text);
    auto text = write_json(Json::array({json_f32(c.value)}), JsonStyle::Compact);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, std::string("[") + c.text + "]");
    // And it reads back as the same 32-bit value.
    auto back = parse_strict_json(*text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(static_cast<float>((*back)[0].get<double>()), c.value) << c.text;
  }
}

TEST(JsonWriter, NonFiniteIsNull) {
  EXPECT_TRUE(json_f32(std::numeric_limits<float>::infinity()).is_null());
  EXPECT_TRUE(json_f32(std::nanf("")).is_null());
  Json j = Json::array({std::numeric_limits<double>::quiet_NaN(), -INFINITY, 2.5});
  EXPECT_EQ(*write_json(j, JsonStyle::Compact), "[null,null,2.5]");
}

// Whole values keep a fraction or an exponent, so 180.0 does not read back as an integer.
TEST(JsonWriter, DoublesUseTheShortestDoubleDecimal) {
  Json j = Json::array({0.1, 180.0, 1e20, 123.456});
  EXPECT_EQ(*write_json(j, JsonStyle::Compact), "[0.1,180.0,1e+20,123.456]");
}

// A plain cast of an out-of-range value or NaN is undefined behaviour in C++. Here such values go
// to the nearest limit, as 300 goes to 255 for uint8_t, and NaN gives the second argument; values
// in range are truncated towards zero, so -2.7 gives -2.
TEST(Saturate, FloatToIntNeverOverflows) {
  EXPECT_EQ(saturate_cast<int>(1e30), std::numeric_limits<int>::max());
  EXPECT_EQ(saturate_cast<int>(-1e30), std::numeric_limits<int>::min());
  EXPECT_EQ(saturate_cast<int>(std::nan(""), -1), -1);
  EXPECT_EQ(saturate_cast<std::uint8_t>(-5.0f), 0);
  EXPECT_EQ(saturate_cast<std::uint8_t>(300.0f), 255);
  EXPECT_EQ(saturate_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturate_cast<std::int32_t>(2147483647.0), 2147483647);
  EXPECT_EQ(saturate_cast<int>(-2.7), -2);
}
