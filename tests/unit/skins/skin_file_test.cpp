/*
 * Tests the two pure steps behind a skin, with no file access. read_skin_file turns the text of
 * skin.json into a structure or an error, judging form alone: types, required keys and repeats.
 * The rule functions then judge single values: tokens, extensions, font families, weights and
 * styles. A value can therefore pass the reader and still be refused by a rule, as an empty name
 * or an odd token shows no error at the first step.
 */
#include <gtest/gtest.h>

#include <string>

#include "skins/skin_file.h"
#include "skins/skin_rules.h"

namespace nuvra::skins {
namespace {

TEST(SkinFileReader, AcceptsAndRefusesByTheFormatsRules) {
  // Repeats and nulls depend on the place. A known key given twice is an error, an unknown one is
  // ignored. A null is refused for name, tokens, images and both font lists, but glass and a
  // face's weight may be null, which means absent. One bad type deep inside refuses the whole
  // text, and nothing but white space may surround the object, not even a byte-order mark.
  struct Case {
    const char* why;
    std::string text;
    bool readable;
  } cases[] = {
      {"only a name", R"({"name":"A"})", true},
      {"an empty name still reads", R"({"name":""})", true},
      {"no name", R"({})", false},
      {"null name", R"({"name":null})", false},
      {"name twice", R"({"name":"A","name":"B"})", false},
      {"unknown keys of any value are ignored", R"({"name":"A","colour":[1,{"x":null}],"v":2})", true},
      {"an unknown key twice is ignored", R"({"name":"A","v":1,"v":2})", true},
      {"a token value as a number", R"({"name":"A","tokens":{"radius":4}})", false},
      {"null tokens", R"({"name":"A","tokens":null})", false},
      {"null images", R"({"name":"A","images":null})", false},
      {"null fonts", R"({"name":"A","fonts":null})", false},
      {"null font-faces", R"({"name":"A","font-faces":null})", false},
      {"font-faces as a string", R"({"name":"A","font-faces":"x"})", false},
      {"null glass is no glass", R"({"name":"A","glass":null})", true},
      {"glass as a string", R"({"name":"A","glass":"x"})", false},
      {"glass dark as a string", R"({"name":"A","glass":{"dark":"yes"}})", false},
      {"glass effect as a number", R"({"name":"A","glass":{"effect":1}})", false},
      {"glass key twice", R"({"name":"A","glass":{"tint":"a","tint":"b"}})", false},
      {"well-formed glass with extras", R"({"name":"A","glass":{"effect":"mica","dark":false,"tokens":{"a":"b"},"x":1}})", true},
      {"a face without file", R"({"name":"A","font-faces":[{"family":"F"}]})", false},
      {"a face without family", R"({"name":"A","font-faces":[{"file":"f.ttf"}]})", false},
      {"a face weight as a number", R"({"name":"A","font-faces":[{"family":"F","file":"f.ttf","weight":400}]})", false},
      {"a face with null weight and an extra key", R"({"name":"A","font-faces":[{"family":"F","file":"f.ttf","weight":null,"x":1}]})", true},
      {"a face key twice", R"({"name":"A","font-faces":[{"family":"F","family":"G","file":"f.ttf"}]})", false},
      {"text after the object", R"({"name":"A"} x)", false},
      {"a second value", R"({"name":"A"}{})", false},
      {"white space around", " \t\r\n{\"name\":\"A\"}\n ", true},
      {"a byte-order mark", "\xEF\xBB\xBF{\"name\":\"A\"}", false},
      {"not an object", R"(["name"])", false},
      {"an unclosed object", "{", false},
  };
  for (const auto& c : cases) {
    auto r = read_skin_file(c.text);
    // On an unexpected refusal the reader's own message is added to the row's reason.
    EXPECT_EQ(r.ok(), c.readable) << c.why << (r.ok() ? "" : ": " + r.error());
  }
}

TEST(SkinFileReader, KeepsTheLastOfARepeatedMapKeyAndSortsByBytes) {
  // Keys inside tokens and fonts are the skin's own, so a repeat there is no error, unlike "name"
  // twice: the later "accent" wins and four entries leave three.
  auto r = read_skin_file(
      R"({"name":"N","author":"Au","tokens":{"b":"1","accent":"x","accent":"y","B":"2"},)"
      R"("fonts":{"Z":"z.ttf","A":"a.ttf"},"font-faces":[{"family":"F","file":"f.woff","style":"italic"}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->name, "N");
  EXPECT_EQ(r->author, "Au");
  ASSERT_EQ(r->tokens.size(), 3u);
  EXPECT_EQ(r->tokens.at("accent"), "y");
  // B is 0x42 and sorts before the lower-case names, though it comes last in the text.
  EXPECT_EQ(r->tokens.begin()->first, "B");
  EXPECT_EQ(r->fonts.begin()->first, "A");
  ASSERT_EQ(r->font_faces.size(), 1u);
  EXPECT_EQ(r->font_faces[0].style, "italic");
  // A missing weight stays empty and gets no default, while a missing author, checked below, reads
  // as an empty string.
  EXPECT_FALSE(r->font_faces[0].weight);
  EXPECT_EQ(read_skin_file(R"({"name":"N"})")->author, "");
}

TEST(SkinRules, TokenRule) {
  // Names take 1 to 40 characters, with no capitals or underscores. Values are measured in bytes:
  // 300 letters of two bytes make 600 and pass, 301 make 602 and fail. "url(" is refused in any
  // case, but "url (x)" passes because CSS reads no function when a space precedes the bracket.
  struct Case {
    std::string name, value;
    bool kept;
  } cases[] = {
      {"accent", "#ffb000", true},
      {"accent", "#FFB000", true},
      {"Accent", "#ffb000", false},
      {std::string(40, 'a'), "x", true},
      {std::string(41, 'a'), "x", false},
      {"", "x", false},
      {"a_b", "x", false},
      {"accent", "url(x.png)", false},
      {"accent", "URL(x)", false},
      {"accent", "Url(x)", false},
      {"accent", "url (x)", true},
      {"accent", "a;b", false},
      {"accent", "red;", false},
      {"accent", "{", false},
      {"accent", "}", false},
      {"accent", "<b>", false},
      {"accent", "@import", false},
      {"accent", "a\\b", false},
      {"accent", std::string(600, 'a'), true},
      {"accent", std::string(601, 'a'), false},
      {"accent", [] { std::string s; for (int i = 0; i < 300; ++i) s += "\xC4\x85"; return s; }(), true},
      {"accent", [] { std::string s; for (int i = 0; i < 301; ++i) s += "\xC4\x85"; return s; }(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(token_allowed(c.name, c.value), c.kept) << c.name << " = " << c.value.substr(0, 20);
}

TEST(SkinRules, MimeForExtension) {
  // The last dot decides, in any case of letters: a.tar.png is a PNG. A leading dot begins a name
  // and not an extension, so ".png" has none.
  struct Case {
    const char* name;
    const char* mime;  // nullptr: none
  } cases[] = {
      {"a.png", "image/png"}, {"logo.PNG", "image/png"}, {"a.jpg", "image/jpeg"}, {"a.JPEG", "image/jpeg"},
      {"a.webp", "image/webp"}, {"a.gif", "image/gif"}, {"a.ttf", "font/ttf"}, {"a.otf", "font/otf"},
      {"a.woff", "font/woff"}, {"a.Woff2", "font/woff2"}, {"a.bmp", nullptr}, {"png", nullptr},
      {".png", nullptr}, {"a.tar.png", "image/png"}, {"a.", nullptr}, {"a.\xFF", nullptr},
  };
  for (const auto& c : cases) {
    auto m = mime_for_extension(c.name);
    // Wrapped in a string so that text is compared and not pointers.
    if (c.mime) EXPECT_EQ(m, std::string(c.mime)) << c.name;
    else EXPECT_FALSE(m) << c.name;
  }
}

TEST(SkinRules, FontFamilyWeightAndStyle) {
  // Length is taken after trimming and in bytes: 64 letters between two spaces pass, while one
  // two-byte letter with 63 others makes 65 and fails. The wide space U+3000 is trimmed too, and
  // letters outside ASCII are welcome.
  struct Family {
    std::string text;
    bool ok;
  } families[] = {
      {"Fira Sans", true}, {"  Fira_Sans-2 ", true}, {"Zażółć", true}, {"\u3000Mono\u3000", true},
      {"Bad!", false}, {"", false}, {"   ", false}, {"a'b", false}, {std::string(64, 'a'), true},
      {std::string(65, 'a'), false}, {" " + std::string(64, 'a') + " ", true},
      {"\xC4\x85" + std::string(63, 'a'), false},  // 65 bytes
  };
  for (const auto& f : families) EXPECT_EQ(font_family_ok(f.text), f.ok) << f.text;
  // Either a lower-case keyword, a number from 1 to 1000, or two numbers with exactly one space
  // between them. Nothing is trimmed here, unlike the family, yet a plus sign and leading zeros
  // pass. The twenty-digit number must fail as out of range and not wrap round to a small one.
  struct Weight {
    const char* text;
    bool ok;
  } weights[] = {
      {"normal", true}, {"bold", true}, {"Bold", false}, {"400", true}, {"+700", true}, {"0400", true},
      {"100 900", true}, {"100  900", false}, {"100 500 900", false}, {"0", false}, {"1001", false},
      {"1000", true}, {"1", true}, {"400 ", false}, {" 400", false}, {"light", false}, {"-400", false},
      {"", false}, {"99999999999999999999", false},
  };
  for (const auto& w : weights) EXPECT_EQ(font_weight_ok(w.text), w.ok) << "'" << w.text << "'";
  EXPECT_TRUE(font_style_ok("normal"));
  EXPECT_TRUE(font_style_ok("italic"));
  // CSS knows oblique, but this format does not; the catalogue keeps such a face and leaves its
  // style null.
  EXPECT_FALSE(font_style_ok("oblique"));
  EXPECT_FALSE(font_style_ok("Italic"));
}

}  // namespace
}  // namespace nuvra::skins
