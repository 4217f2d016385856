// The texts of a sign-in: tokens, the code challenge, percent-encoding both ways, form bodies and
// the answer page.
#include <gtest/gtest.h>

#include <set>

#include "youtube/oauth/page.h"
#include "youtube/oauth/percent.h"
#include "youtube/oauth/tokens.h"

namespace nuvra::oauth {
namespace {

TEST(OauthTokens, RandomTokensAreFreshUrlSafeAndUnpadded) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string t = random_token();
    // 32 bytes are 256 bits; at 6 bits per base64url character that takes 43 characters once the
    // padding is left off.
    ASSERT_EQ(t.size(), 43u);
    EXPECT_EQ(t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos)
        << t;
    seen.insert(t);
  }
  // The set drops duplicates, so a size of 50 means no token came twice.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(OauthTokens, ChallengeOfTheStandardsExampleVerifier) {
  // The S256 method of PKCE: the SHA-256 digest of the verifier's text, in unpadded base64url. The
  // digest is 32 bytes whatever the verifier's length, hence 43 characters again below.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_EQ(pkce_challenge(random_token()).size(), 43u);
}

TEST(OauthPercent, Encoding) {
  // Encoding goes byte by byte, so the two UTF-8 bytes of ż give two escapes. The explicit length
  // of 2 keeps the NUL byte, at which a plain literal would end.
  const struct {
    std::string in, out;
  } cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"ż", "%C5%BC"},
      {"http://127.0.0.1:5000", "http%3A%2F%2F127.0.0.1%3A5000"},
      {"+/?#%", "%2B%2F%3F%23%25"},
      {std::string("\0\xff", 2), "%00%FF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

TEST(OauthPercent, Decoding) {
  // An escape that is cut short or has a non-hex digit stays as it was written, and hex digits
  // count in either case. A bare plus turns into a space, while %2B ends as a plus and is not
  // converted a second time.
  const struct {
    std::string in, out;
  } cases[] = {
      {"a%2Fb+c", "a/b c"},
      {"abc%", "abc%"},
      {"abc%4", "abc%4"},
      {"%zz1", "%zz1"},
      {"%4g", "%4g"},
      {"%c5%BC", "ż"},
      {"%2B", "+"},
      {"%FF", "\xEF\xBF\xBD"},  // not UTF-8: the replacement character
      {"4/0Ab_x-Y", "4/0Ab_x-Y"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(OauthPercent, FormBodiesByteForByte) {
  const std::vector<FormPair> pairs = {
      {"code", "4/0A b+c"},
      {"client_id", "123-abc.apps.example"},
      {"redirect_uri", "http://127.0.0.1:41234"},
      {"grant_type", "authorization_code"},
      {"code_verifier", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"},
      {"x y", "ż=&"},
  };
  // Names are encoded as well as values, the order of the pairs is kept, and a space becomes %20,
  // not a plus.
  const std::vector<std::string> expected = {
      "code=4%2F0A%20b%2Bc",
      "client_id=123-abc.apps.example",
      "redirect_uri=http%3A%2F%2F127.0.0.1%3A41234",
      "grant_type=authorization_code",
      "code_verifier=dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk",
      "x%20y=%C5%BC%3D%26",
  };
  EXPECT_EQ(form_pairs(pairs), expected);
  // An empty value keeps its equals sign.
  EXPECT_EQ(form_body({{"a", "1"}, {"b", ""}}), "a=1&b=");
  EXPECT_EQ(form_body({}), "");
}

TEST(OauthPage, ResponseWithEscapedTextsAndTheBodysLength) {
  const std::string page = oauth_page("Nie udało się", "zgoda nieudzielona: <b>\"x\"&y</b>");
  const std::string head_end = "\r\n\r\n";
  const auto split = page.find(head_end);
  ASSERT_NE(split, std::string::npos);
  // The head keeps the CRLF that ends its last header; the body starts after all four bytes of the
  // separator.
  const std::string head = page.substr(0, split + 2);
  const std::string body = page.substr(split + 4);
  // Content-Length counts bytes, as size() does, so each two-byte Polish letter adds two.
  EXPECT_EQ(head, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n");
  EXPECT_TRUE(body.starts_with("<!doctype html><html lang=pl><meta charset=utf-8><title>Nuvra</title><body style=\""));
  EXPECT_NE(body.find("<h1 style=\"font-size:22px\">Nie udało się</h1>"), std::string::npos);
  EXPECT_NE(body.find("<p>zgoda nieudzielona: &lt;b&gt;&quot;x&quot;&amp;y&lt;/b&gt;</p></div>"), std::string::npos);
  EXPECT_TRUE(body.ends_with("</p></div>"));
  EXPECT_EQ(body.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace nuvra::oauth
