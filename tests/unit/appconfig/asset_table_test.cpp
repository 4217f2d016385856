/*
 * Builds small asset tables in memory and checks lookup, decompression and the choice of file for
 * a requested path. TestTable compresses each file, places it in the slot that the perfect hash
 * gives its path, and hands AssetTable a set of pointers to the result. The page tests put
 * serve_page_file on top of such a table, including one with a damaged stream and one without an
 * index. TestTable owns the bytes, so it has to stay alive while its AssetTable is in use.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "appconfig/asset_table.h"

using namespace nuvra::assets;

namespace {
// The size variable works both ways: it goes in as the room in out and comes back as the number of
// bytes written. The buffer starts at the encoder's upper bound and is cut to the real length
// afterwards, since leftover zero bytes would otherwise become part of the stored stream.
std::string compress(const std::string& in) {
  size_t size = BrotliEncoderMaxCompressedSize(in.size()) + 16;
  std::string out(size, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                        reinterpret_cast<const uint8_t*>(in.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A table built the way the build-time tool builds it, from (path, plain bytes, corrupt?) triples.
struct TestTable {
  // AssetEntry takes c_str() pointers from these strings, so the vector is filled completely
  // before the first entry is made and is not changed afterwards.
  std::vector<std::string> keys;
  std::vector<AssetEntry> entries;
  std::vector<Displacement> disp;
  std::string blob;
  std::vector<const char*> hashes{"'sha256-x'"};
  // Holds pointers into the members above. A copied TestTable would still point into the one it
  // was copied from.
  AssetData data{};

  TestTable(const std::vector<std::tuple<std::string, std::string, bool>>& files) {
    for (auto& f : files) keys.push_back(std::get<0>(f));
    std::uint64_t key = 0;
    EXPECT_TRUE(build_perfect_hash(keys, key, disp));
    const auto n = static_cast<std::uint32_t>(keys.size());
    std::vector<int> slot_to_file(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      auto h = path_hash(keys[i], key);
      // The path hash picks a bucket, the bucket's displacement shifts the hash, and that gives
      // the slot. A perfect hash gives n keys n different slots, so this loop fills slot_to_file
      // without gaps. A collision would leave a slot at its initial 0 and store file 0 there as
      // well.
      slot_to_file[slot_of(h, disp[bucket_of(h, static_cast<std::uint32_t>(disp.size()))], n)] = static_cast<int>(i);
    }
    for (std::uint32_t s = 0; s < n; ++s) {
      auto& [path, plain, corrupt] = files[slot_to_file[s]];
      std::string stored = compress(plain);
      // Half of the stream is cut off, and the entry records the shortened length beside the full
      // plain length. The lookup thus finds the path and fails only when it decompresses.
      if (corrupt) stored.resize(stored.size() / 2);
      // The blob's size before the append is the offset of this file. With streams of 20 and 30
      // bytes the offsets are 0 and 20.
      entries.push_back(AssetEntry{keys[slot_to_file[s]].c_str(), blob.size(), stored.size(), plain.size()});
      blob += stored;
    }
    // The pointers are taken last, because growing entries or blob in the loop may move their
    // storage.
    data = AssetData{entries.data(), n, disp.data(), static_cast<std::uint32_t>(disp.size()), key,
                     reinterpret_cast<const unsigned char*>(blob.data()), hashes.data(), 1};
  }
};
}  // namespace

TEST(AssetTable, LooksUpEveryKeyAndDecompressesIt) {
  std::vector<std::tuple<std::string, std::string, bool>> files;
  // Length and letter together tell the files apart: mod0 and mod26 both consist of 'a', but are
  // 5000 and 5026 bytes long. A lookup that lands in the wrong slot therefore shows up in the
  // contents.
  for (int i = 0; i < 52; ++i)
    files.emplace_back("/assets/mod" + std::to_string(i) + "-abcdefgh.js", std::string(5000 + i, 'a' + i % 26), false);
  TestTable t(files);
  AssetTable table(t.data);
  for (auto& [path, plain, corrupt] : files) {
    auto got = table.get(path);
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(*got, plain);
  }
  // A perfect hash sends an unknown path to some occupied slot too, so the lookup has to compare
  // the stored path before it answers. The second miss differs from a real key only by its leading
  // slash.
  EXPECT_FALSE(table.get("/assets/mod52-abcdefgh.js"));
  EXPECT_FALSE(table.get("assets/mod1-abcdefgh.js"));
  EXPECT_EQ(table.entries().size(), 52u);
}

TEST(ServePageFile, PathsAndFallbacks) {
  TestTable t({{"/index.html", "<!doctype html>index", false},
               {"/assets/index-AbCd1234.js", "console.log(1)", false},
               {"/assets/index-AbCd1234.css", "body{}", false},
               {"/assets/logo-ZZZZ_-99.png", "\x89PNG", false},
               {"/assets/base-v1-12345678.jpg", "\xff\xd8", false},
               {"/assets/bad-00000000.js", std::string(9000, 'x'), true},
               {"/help.html", "help", false},
               {"/docs/index.html", "docs", false},
               {"/my file.html", "spaced", false}});
  AssetTable table(t.data);
  struct Case {
    std::string request, body, type;
  };
  // The body shows which file was chosen. "/help" reaches /help.html, "/docs" with or without its
  // slash reaches /docs/index.html, and paths that match no file get /index.html. The type follows
  // the file served, so a script that falls back is answered as text/html.
  const std::vector<Case> cases = {
      {"/", "<!doctype html>index", "text/html"},
      {"", "<!doctype html>index", "text/html"},
      {"/playlist", "<!doctype html>index", "text/html"},
      {"/assets/", "<!doctype html>index", "text/html"},
      {"/help", "help", "text/html"},
      {"/docs", "docs", "text/html"},
      {"/docs/", "docs", "text/html"},
      {"/my%20file.html", "spaced", "text/html"},
      {"/assets/index-AbCd1234.js", "console.log(1)", "text/javascript"},
      {"/assets/index-AbCd1234.css", "body{}", "text/css"},
      {"/assets/logo-ZZZZ_-99.png", "\x89PNG", "image/png"},
      {"/assets/base-v1-12345678.jpg", "\xff\xd8", "image/jpeg"},
      // A stream that does not decode counts as absent and falls back like a missing file.
      {"/assets/bad-00000000.js", "<!doctype html>index", "text/html"},
  };
  for (const auto& c : cases) {
    auto f = serve_page_file(table, c.request);
    ASSERT_TRUE(f) << c.request;
    EXPECT_EQ(f->bytes, c.body) << c.request;
    EXPECT_EQ(f->content_type, c.type) << c.request;
  }
}

// Without /index.html the fallback has nothing to give and the answer is empty, while an exact
// match is still served.
TEST(ServePageFile, NotFoundWithoutAnIndex) {
  TestTable t({{"/assets/a-12345678.js", "x", false}});
  AssetTable table(t.data);
  EXPECT_FALSE(serve_page_file(table, "/nothing"));
  EXPECT_TRUE(serve_page_file(table, "/assets/a-12345678.js"));
}

// "%C5%82" decodes to two bytes that form one valid UTF-8 character and stay as they are. The byte
// FF cannot occur in UTF-8 and becomes U+FFFD, three bytes long. "%2" lacks its second digit and
// is kept as plain text.
TEST(PercentDecode, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(percent_decode("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode("/%C5%82"), "/\xC5\x82");
  EXPECT_EQ(percent_decode("/%FF"), "/\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode("/%2"), "/%2");
}
