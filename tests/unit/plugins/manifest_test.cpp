/*
 * Checks how manifest text is parsed: which JSON shapes are accepted, what fills in for absent
 * optional keys, and what a refusal mentions. Small documents are made by splicing extra keys into
 * an object of the five required fields, or written out whole where a required field itself must
 * vary. The parser's result is then compared with the expected outcome, and a last test looks at
 * the field-name lookup by itself.
 */
#include "plugins/manifest.h"

#include <gtest/gtest.h>

namespace nuvra::plugins {
namespace {

struct ManifestCase {
  const char* what;
  bool ok;
  const char* error_part;  // a piece of the reader's error; "" for a success
};

// No braces here, so that a case can append keys before the object is closed.
constexpr const char* kBase = R"("id":"a","name":"A","version":"1","api":1,"platform":"any")";

// `extra` is either empty or starts with its own comma. Appending a key that kBase already has
// yields a duplicate, not a replacement: `,"id":"b"` gives an object with two ids.
std::string with(const std::string& extra) { return std::string("{") + kBase + extra + "}"; }

TEST(ManifestKeys, TableOfCases) {
  const std::vector<std::pair<std::string, ManifestCase>> cases = {
      {with(""), {"no kind, no executable", true, ""}},
      {with(R"(,"kind":"visuals")"), {"kind as a name", true, ""}},
      {with(R"(,"kind":{"visuals":null})"), {"kind as an object", true, ""}},
      {with(R"(,"kind":"Visuals")"), {"kind is case-sensitive", false, "`program`, `visuals`"}},
      {with(R"(,"kind":{"visuals":1})"), {"object kind with a value", false, "kind"}},
      {with(R"(,"kind":{"visuals":null,"program":null})"), {"two variants", false, "kind"}},
      {with(R"(,"kind":{"other":null})"), {"unknown variant", false, "other"}},
      {with(R"(,"kind":3)"), {"kind a number", false, "kind"}},
      {with(R"(,"kind":null)"), {"kind null", false, "kind"}},
      {with(R"(,"description":"x","homepage":{"a":[1,2]})"), {"unknown keys ignored", true, ""}},
      {R"({"id":"a","name":"A","api":1,"platform":"any"})", {"missing version", false, "version"}},
      {with(R"(,"id":"b")"), {"a key twice", false, "duplicate"}},
      {with(R"(,"x":{"k":1,"k":2})"), {"a key twice inside an ignored value", false, "duplicate"}},
      {R"({"id":"a","name":"A","version":"1","api":-1,"platform":"any"})", {"negative api", false, "api"}},
      {R"({"id":"a","name":"A","version":"1","api":1.0,"platform":"any"})", {"fractional api", false, "api"}},
      {R"({"id":"a","name":"A","version":"1","api":4294967296,"platform":"any"})", {"api out of range", false, "api"}},
      {R"({"id":null,"name":"A","version":"1","api":1,"platform":"any"})", {"null for a string", false, "id"}},
      {with(R"(,"executable":5)"), {"executable a number", false, "executable"}},
      {with("") + " x", {"text after the object", false, ""}},
      {"\xEF\xBB\xBF" + with(""), {"byte-order mark", false, "byte-order"}},
      {R"(["a","A","1",1,"any"])", {"array of the five required", true, ""}},
      {R"(["a","A","1",1,"linux-x86_64","program","bin/x"])", {"array of all seven", true, ""}},
      {R"(["a","A","1",1])", {"array too short", false, "length"}},
      {R"("a")", {"not an object", false, "object"}},
  };
  for (const auto& [text, c] : cases) {
    SCOPED_TRACE(c.what);
    auto m = parse_manifest(text);
    EXPECT_EQ(m.ok(), c.ok) << (m ? "" : m.error());
    // An empty `error_part` skips the text check, so "text after the object" may fail with any
    // message.
    if (!m && *c.error_part) {
      EXPECT_NE(m.error().find(c.error_part), std::string::npos) << m.error();
    }
  }
}

TEST(ManifestKeys, ValuesAndDefaults) {
  auto m = parse_manifest(with(""));
  ASSERT_TRUE(m) << m.error();
  // Neither `kind` nor `executable` was given, so these two are the defaults.
  EXPECT_EQ(m->kind, PluginKind::Program);
  EXPECT_EQ(m->executable, "");
  EXPECT_EQ(m->api, 1u);
  auto v = parse_manifest(with(R"(,"kind":{"visuals":null},"executable":"x")"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind, PluginKind::Visuals);
  EXPECT_EQ(v->executable, "x");
  // The array form is positional: id, name, version, api, platform, then the optional kind and
  // executable.
  auto a = parse_manifest(R"(["d","D","2",1,"linux-x86_64","program","bin/d"])");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->id, "d");
  EXPECT_EQ(a->version, "2");
  EXPECT_EQ(a->platform, "linux-x86_64");
  EXPECT_EQ(a->executable, "bin/d");
}

TEST(ManifestKeys, FieldNamesAreExact) {
  EXPECT_EQ(read_manifest_field_name("id"), ManifestField::Id);
  EXPECT_EQ(read_manifest_field_name("executable"), ManifestField::Executable);
  // Matching is by exact bytes: a change of case or a trailing space makes the key an ignored one,
  // not an error at this step.
  EXPECT_EQ(read_manifest_field_name("ID"), ManifestField::Ignore);
  EXPECT_EQ(read_manifest_field_name("kind "), ManifestField::Ignore);
}

}  // namespace
}  // namespace nuvra::plugins
