#include "platform/event_parts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace nuvra::platform {
namespace {

// A queue-like payload of `n` entries, large enough to travel in parts.
std::string queue(int n, const std::string& title_of_3 = "Łąka 3", const std::string& current = "null") {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (int i = 0; i < n; ++i)
    entries.push_back({{"path", "/muzyka/płyta/" + std::to_string(i) + ".mp3"},
                       {"title", i == 3 ? title_of_3 : "Piosenka \"" + std::to_string(i) + "\" ✓ 🎵"},
                       {"duration", 2.5},
                       {"source", "local"}});
  return "{\"entries\":" + entries.dump() + ",\"current\":" + current + ",\"name\":null}";
}

SharedText text(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// What the page's shim rebuilds from a part: the kept elements of `before`, then the elements of
// `rest` (the payload text with only the array's other elements), at the same keys.
nlohmann::ordered_json rebuild(const std::string& before, const std::string& after, const SharedElements& s) {
  auto had = nlohmann::ordered_json::parse(before);
  auto now = nlohmann::ordered_json::parse(after.substr(0, s.open + 1) + after.substr(s.rest));
  nlohmann::ordered_json* old_array = &had;
  nlohmann::ordered_json* new_array = &now;
  for (auto key : s.keys) {
    const auto name = nlohmann::json::parse(key).get<std::string>();
    old_array = &(*old_array)[name];
    new_array = &(*new_array)[name];
  }
  auto joined = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < s.kept; ++i) joined.push_back((*old_array)[i]);
  for (auto& e : *new_array) joined.push_back(e);
  *new_array = joined;
  return now;
}

TEST(SharedElements, RebuildsTheNewPayloadFromTheKeptElementsAndTheRest) {
  struct Case {
    const char* what;
    std::string before, after;
    std::size_t kept;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      // The last element before a difference is sent again: its end is not in the shared text.
      {"entries appended", queue(10), queue(35), 9, {"\"entries\""}},
      {"the last entry removed", queue(10), queue(9), 8, {"\"entries\""}},
      {"an entry retitled in the middle", queue(10), queue(10, "Inny tytuł"), 3, {"\"entries\""}},
      {"a title that only grows at its end", queue(10, "Łąka"), queue(10, "Łąka 2"), 3, {"\"entries\""}},
      {"a number that grows", "[1,2,3]", "[1,2,34]", 2, {}},
      {"nested under an escaped key", R"({"a\"b":{"list":[{"x":"],"},{"x":2},{"x":3}]}})",
       R"({"a\"b":{"list":[{"x":"],"},{"x":2},{"x":4}]}})", 2, {R"("a\"b")", "\"list\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = shared_elements(c.before, c.after);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kept, c.kept);
    EXPECT_EQ(std::vector<std::string>(s->keys.begin(), s->keys.end()), c.keys);
    EXPECT_EQ(rebuild(c.before, c.after, *s), nlohmann::ordered_json::parse(c.after));
  }
}

TEST(SharedElements, NothingWhenTheDifferenceIsOutsideAnArrayOrBeforeItsFirstElement) {
  EXPECT_FALSE(shared_elements(queue(10), queue(10, "Łąka 3", "4")));  // after the array
  EXPECT_FALSE(shared_elements(queue(10), queue(10)));                // the same text
  EXPECT_FALSE(shared_elements("[1,2]", "[3,2]"));                    // in the first element
  EXPECT_FALSE(shared_elements(R"({"a":1,"b":[1,2]})", R"({"a":2,"b":[1,2]})"));
}

TEST(EventParts, SmallPayloadsGoOutsideThePartsAndLargeOnesAsWholesThenParts) {
  EventParts parts;
  const auto current = text(R"({"current":1,"path":"a"})");
  auto small = parts.delivery("playlist:current", current, "backend");
  EXPECT_EQ(small.part, 0u);
  EXPECT_EQ(small.event, "playlist:current");
  EXPECT_EQ(small.text, current) << "the text every page shares";
  EXPECT_EQ(small.source, "backend");
  EXPECT_EQ(*parts.delivery("x", text(""), "main").text, "");

  const auto first_text = text(queue(100));
  auto first = parts.delivery("playlist:changed", first_text, "backend");
  ASSERT_NE(first.part, 0u);
  EXPECT_EQ(first.base, 0u);
  EXPECT_EQ(first.text, first_text);
  EXPECT_EQ(first.keys, "[]");
  EXPECT_EQ(first.kept, 0u);

  auto grown = parts.delivery("playlist:changed", text(queue(125)), "backend");
  ASSERT_GT(grown.part, first.part);
  EXPECT_EQ(grown.base, first.part);
  EXPECT_EQ(grown.keys, R"(["entries"])");
  EXPECT_EQ(grown.kept, 99u);
  EXPECT_LT(grown.text->size(), queue(125).size() / 3);
  EXPECT_EQ(grown.text->substr(0, 12), R"({"entries":[)");
  EXPECT_NE(grown.text->find("/99.mp3"), std::string::npos) << "from the last kept-back entry on";
  EXPECT_EQ(grown.text->find("/98.mp3"), std::string::npos);

  // A payload that shares little goes whole again.
  auto other = parts.delivery("playlist:changed", text(queue(1, "x") + std::string(5000, ' ')), "backend");
  EXPECT_EQ(other.base, 0u);
  EXPECT_EQ(other.kept, 0u);
}

// One broadcast compares each page's previous payload with the new one once: pages that hold the
// same previous payload share the comparison, a page that holds another gets its own.
TEST(EventParts, PagesOfOneBroadcastGetWhatTheyWouldGetAlone) {
  EventParts a, b, c, alone_a, alone_b, alone_c;
  const SharedText p100 = text(queue(100)), p125 = text(queue(125)), p150 = text(queue(150));
  for (EventParts* page : {&a, &b, &c, &alone_a, &alone_b, &alone_c}) page->delivery("playlist:changed", p100, "backend");
  for (EventParts* page : {&a, &b, &alone_a, &alone_b}) page->delivery("playlist:changed", p125, "backend");
  // c, like a page that missed an event, still holds the payload of 100.
  SharedElementsMemo memo;
  const auto from_a = a.delivery("playlist:changed", p150, "backend", &memo);
  const auto from_c = c.delivery("playlist:changed", p150, "backend", &memo);
  const auto from_b = b.delivery("playlist:changed", p150, "backend", &memo);
  // Part numbers are the process's own; the rest must be the same.
  auto same = [](const EventParts::Delivery& x, const EventParts::Delivery& y) {
    return *x.text == *y.text && x.keys == y.keys && x.kept == y.kept && (x.base == 0) == (y.base == 0);
  };
  EXPECT_TRUE(same(from_a, alone_a.delivery("playlist:changed", p150, "backend")));
  EXPECT_TRUE(same(from_b, alone_b.delivery("playlist:changed", p150, "backend")));
  EXPECT_TRUE(same(from_c, alone_c.delivery("playlist:changed", p150, "backend")));
  EXPECT_EQ(from_a.kept, 124u);
  EXPECT_EQ(from_c.kept, 99u);
}

TEST(EventParts, ARefusedLatestPartSendsTheLatestPayloadWholeOnce) {
  EventParts parts;
  auto whole = parts.delivery("playlist:changed", text(queue(100)), "backend");
  auto a = parts.delivery("playlist:changed", text(queue(125)), "backend");
  auto b = parts.delivery("playlist:changed", text(queue(150)), "main");
  EXPECT_FALSE(parts.refused("playlist:changed", whole.part));  // a whole is never sent again
  EXPECT_FALSE(parts.refused("playlist:changed", a.part));      // superseded: b's refusal follows
  EXPECT_FALSE(parts.refused("library:changed", b.part));
  auto again = parts.refused("playlist:changed", b.part);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->base, 0u);
  EXPECT_EQ(*again->text, queue(150)) << "the latest payload";
  EXPECT_EQ(again->source, "main");
  EXPECT_FALSE(parts.refused("playlist:changed", again->part));
  EXPECT_FALSE(parts.refused("playlist:changed", b.part));

  // After a reload the page holds nothing: the next payload goes whole.
  parts.forget();
  EXPECT_EQ(parts.delivery("playlist:changed", text(queue(175)), "backend").base, 0u);
}

}  // namespace
}  // namespace nuvra::platform
