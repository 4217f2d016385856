/*
 * Checks the JSON form of the saved window positions and sizes: the exact text written, the way
 * back, and the refusal of broken records. Exact dumps are compared because the order of the keys
 * is part of what is kept.
 */
#include "windows/records/layouts.h"

#include <gtest/gtest.h>

namespace nuvra {
namespace {

TEST(Layouts, WriteInFieldOrderAndReadBack) {
  PlaylistLayout p{-12, 200, 440, 300, true};
  EXPECT_EQ(to_json(p).dump(), R"({"dx":-12,"dy":200,"width":440,"height":300,"visible":true})");
  auto back = JsonDecode<PlaylistLayout>::decode(to_json(p));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, p);

  EXPECT_EQ(to_json(MainLayout{5, -7}).dump(), R"({"x":5,"y":-7})");
  EXPECT_EQ(to_json(Offset{1, 2}).dump(), R"({"dx":1,"dy":2})");
  auto lib = JsonDecode<LibraryLayout>::decode(to_json(LibraryLayout{3, 4, 5, 6, false}));
  ASSERT_TRUE(lib.ok());
  EXPECT_EQ(*lib, (LibraryLayout{3, 4, 5, 6, false}));
}

TEST(Layouts, ExtraKeysAreSkipped) {
  // The extra value is nested, so skipping it means passing over a whole object, not a single
  // token.
  auto m = JsonDecode<MainLayout>::decode(Json::parse(R"({"x":10,"y":20,"w":{"a":[1]}})"));
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(*m, (MainLayout{10, 20}));
}

template <class L>
std::string refusal(const char* text) {
  // The error is taken without asking whether decoding failed, so the text must be one that is
  // refused.
  return JsonDecode<L>::decode(Json::parse(text)).error();
}

TEST(Layouts, RefusedValuesNameTheRecord) {
  struct Case {
    std::string error;
    const char* record;
  };
  // The values fail for different reasons: a missing key, a fraction, a bare string, 2147483648
  // (one above the largest 32-bit int), a negative width and a null flag. The message names the
  // record in each case.
  const Case cases[] = {
      {refusal<MainLayout>(R"({"x":10})"), "struct MainLayout"},
      {refusal<MainLayout>(R"({"x":1.5,"y":0})"), "struct MainLayout"},
      {refusal<MainLayout>(R"("x")"), "struct MainLayout"},
      {refusal<Offset>(R"({"dx":0})"), "struct Offset"},
      {refusal<Offset>(R"({"dx":2147483648,"dy":0})"), "struct Offset"},
      {refusal<PlaylistLayout>(R"({"dx":0,"dy":0,"width":-1,"height":1,"visible":true})"),
       "struct PlaylistLayout"},
      {refusal<LibraryLayout>(R"({"dx":0,"dy":0,"width":1,"height":1,"visible":null})"),
       "struct LibraryLayout"},
  };
  for (const auto& c : cases) EXPECT_NE(c.error.find(c.record), std::string::npos) << c.error;
}

}  // namespace
}  // namespace nuvra
