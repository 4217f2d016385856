// Skin install links: the trust rule for the package address, the link's own parts, and the
// download from a fake catalogue over real TLS with redirects checked hop by hop.
#include <gtest/gtest.h>

#include "fake_catalogue.h"
#include "skins/skin_link.h"
#include "skins_on_disk.h"
#include "unpack/checksum.h"
#include "zip_maker.h"

namespace nuvra::skins {
namespace {

// An install link is followed from its text to an installed skin. The address rule is tested alone
// first, then parse_skin_link, which applies it to the url part, then download_skin, which applies
// it again to each redirect, and last install_skins_from_links, which runs the whole path for
// several links. The downloads talk to a local fake catalogue whose origin takes the place of this
// constant as the catalogue to trust. Routes are gathered in a Json object and have no effect
// until they are handed to the server.
const std::string kCatalogue = "https://nuvra.app";

// Scheme and host compare without regard to letter case, while the path and the .zip ending are
// exact. User info, a query or a fragment refuses the address even when it is empty, as in a bare
// "@", "?" or "#".
TEST(SkinLinkTrust, OnlyPackagesOfTheCataloguesSkinsFolder) {
  // Encoded dots, slashes and backslashes are refused along with plain ones: %2e%2e/x.zip looks
  // like a path inside the folder but names its parent once decoded. %20 hides no separator and
  // passes, while a raw space, tab or newline does not. An empty port, as in "nuvra.app:/", means
  // the https default of 443.
  struct Case {
    std::string address;
    bool trusted;
  } cases[] = {
      {"https://nuvra.app/files/nuvra/skins/neon.zip", true},
      {"https://nuvra.app/files/nuvra/skins/sub/dir/neon.zip", true},
      {"HTTPS://NUVRA.app/files/nuvra/skins/neon.zip", true},
      {"https://nuvra.app:443/files/nuvra/skins/neon.zip", true},
      {"https://nuvra.app:8443/files/nuvra/skins/neon.zip", false},
      {"https://nuvra.app:/files/nuvra/skins/neon.zip", true},
      {"http://nuvra.app/files/nuvra/skins/neon.zip", false},
      {"https://evil.example/files/nuvra/skins/neon.zip", false},
      {"https://nuvra.app.evil.example/files/nuvra/skins/neon.zip", false},
      {"https://user@nuvra.app/files/nuvra/skins/neon.zip", false},
      {"https://:pw@nuvra.app/files/nuvra/skins/neon.zip", false},
      {"https://@nuvra.app/files/nuvra/skins/neon.zip", false},
      {"https://nuvra.app/files/nuvra/skins/neon.zip?", false},
      {"https://nuvra.app/files/nuvra/skins/neon.zip?v=1", false},
      {"https://nuvra.app/files/nuvra/skins/neon.zip#", false},
      {"https://nuvra.app/files/nuvra/skins/neon.ZIP", false},
      {"https://nuvra.app/files/nuvra/Skins/neon.zip", false},
      {"https://nuvra.app/files/nuvra/skins/", false},
      {"https://nuvra.app/files/nuvra/skins/.zip", true},
      {"https://nuvra.app/files/nuvra/skins/../plugins/x.zip", false},
      {"https://nuvra.app/files/nuvra/skins/a/../b.zip", false},
      {"https://nuvra.app/files/nuvra/skins/./b.zip", false},
      {"https://nuvra.app/files/nuvra/skins/%2e%2e/x.zip", false},
      {"https://nuvra.app/files/nuvra/skins/a%2Fb.zip", false},
      {"https://nuvra.app/files/nuvra/skins/a%5cb.zip", false},
      {"https://nuvra.app/files/nuvra/skins\\neon.zip", false},
      {"https://nuvra.app\\files/nuvra/skins/neon.zip", false},
      {"https://nuvra.app/files/nuvra/skins/a b.zip", false},
      {"https://nuvra.app/files/nuvra/skins/a\tb.zip", false},
      {"https://nuvra.app/files/nuvra/skins/a\nb.zip", false},
      {"https://nuvra.app/files/nuvra/skins/a%20b.zip", true},
      {"https://nuvra.app/files/nuvra/plugins/x.zip", false},
      {"nuvra.app/files/nuvra/skins/neon.zip", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trusted_package_address(c.address, kCatalogue).has_value(), c.trusted) << c.address;
  // What is fetched is the text that was checked.
  EXPECT_EQ(trusted_package_address("https://nuvra.app:443/files/nuvra/skins/neon.zip", kCatalogue),
            "https://nuvra.app:443/files/nuvra/skins/neon.zip");
  // A catalogue with a port of its own (a test build's fake) takes that port only.
  EXPECT_TRUE(trusted_package_address("https://127.0.0.1:4443/files/nuvra/skins/x.zip", "https://127.0.0.1:4443"));
  // An address without a port means 443, so it does not match a catalogue on 4443, and writing out
  // 443 changes nothing.
  EXPECT_FALSE(trusted_package_address("https://127.0.0.1/files/nuvra/skins/x.zip", "https://127.0.0.1:4443"));
  EXPECT_FALSE(trusted_package_address("https://127.0.0.1:443/files/nuvra/skins/x.zip", "https://127.0.0.1:4443"));
}

TEST(SkinLinkParse, ThePartsOfTheLinkInTheirOrder) {
  // A SHA-256 sum is 64 hex digits; the cases below also try 63 and 65 of them.
  const std::string sha(64, 'a');
  const std::string SHA(64, 'A');
  // The address sits inside the link's query, so its colon and slashes are percent-encoded and
  // have to be decoded before the trust rule sees them.
  const std::string pkg = "https%3A%2F%2Fnuvra.app%2Ffiles%2Fnuvra%2Fskins%2Fneon.zip";
  // When a part is repeated the first one decides, even if a later one would pass: "xyz" followed
  // by a good sum is still refused. The address is judged before the sum, so a link with a foreign
  // address and no sum reports the address. An address that cannot be read has a text of its own,
  // apart from one that is merely not trusted.
  struct Case {
    std::string link, answer;  // the error, or the address
  } cases[] = {
      {"nuvra://skin/install?url=" + pkg + "&sha256=" + sha, "https://nuvra.app/files/nuvra/skins/neon.zip"},
      {"nuvra://skin/install?sha256=" + SHA + "&url=" + pkg, "https://nuvra.app/files/nuvra/skins/neon.zip"},
      {"nuvra://skin/install?url=" + pkg + "&url=https%3A%2F%2Fevil.example%2Fx.zip&sha256=" + sha,
       "https://nuvra.app/files/nuvra/skins/neon.zip"},
      {"nuvra://skin/install?url=https%3A%2F%2Fevil.example%2Fx.zip&url=" + pkg + "&sha256=" + sha,
       "paczka nie pochodzi z zaufanego katalogu skórek"},
      {"nuvra://skin/install?url=" + pkg + "&sha256=xyz&sha256=" + sha, "nieprawidłowa suma kontrolna paczki"},
      {"nuvra://skin/install?url=" + pkg + "&sha256=" + sha.substr(1), "nieprawidłowa suma kontrolna paczki"},
      {"nuvra://skin/install?url=" + pkg + "&sha256=" + sha + "a", "nieprawidłowa suma kontrolna paczki"},
      {"nuvra://skin/install?url=" + pkg, "link nie zawiera sumy kontrolnej"},
      {"nuvra://skin/install?url=https%3A%2F%2Fevil.example%2Fx.zip", "paczka nie pochodzi z zaufanego katalogu skórek"},
      {"nuvra://skin/install?sha256=" + sha, "link nie zawiera adresu paczki"},
      {"nuvra://skin/install?url=not+a+url&sha256=" + sha, "nieprawidłowy adres paczki"},
      {"nuvra://skin/remove?url=" + pkg + "&sha256=" + sha, "nieznane polecenie w linku Nuvra"},
      {"nuvra://SKIN/install?url=" + pkg + "&sha256=" + sha, "nieznane polecenie w linku Nuvra"},
      {"nuvra://plugin/install?id=x", "nieznane polecenie w linku Nuvra"},
      {"https://skin/install?url=" + pkg, "nieznane polecenie w linku Nuvra"},
      {"not a link at all", "nieprawidłowy link Nuvra"},
  };
  for (const auto& c : cases) {
    auto r = parse_skin_link(c.link, kCatalogue);
    EXPECT_EQ(r ? r->address : r.error(), c.answer) << c.link;
  }
  // The sum is kept in lower case, so the same package gives the same value however the link
  // spelled it.
  auto upper = parse_skin_link("nuvra://skin/install?url=" + pkg + "&sha256=" + SHA, kCatalogue);
  ASSERT_TRUE(upper);
  EXPECT_EQ(upper->sha256, sha);
}

// The fake catalogue serves packages under /files/nuvra/skins/.
class SkinLinkDownload : public SkinsOnDisk {
 protected:
  // The settings serve calls that take them as an argument, such as download_skin.
  // install_skins_from_links takes only the app and the links, so the fake server's address and
  // certificate are also put in the environment.
  SkinLinkDownload() {
    settings = server.settings();
    settings.hosts.maker = server.origin();
    ::setenv("NUVRA_TEST_MAKER_HOST", server.origin().c_str(), 1);
    ::setenv("NUVRA_TEST_CA_FILE", server.cert().c_str(), 1);
  }
  // Environment variables belong to the whole process; left set, they would point later tests at a
  // server that is gone.
  ~SkinLinkDownload() override {
    ::unsetenv("NUVRA_TEST_MAKER_HOST");
    ::unsetenv("NUVRA_TEST_CA_FILE");
  }
  // The name is pasted into the JSON as it stands, so it must hold no quote or backslash. It also
  // names the folder wrapping the two files, which the reader strips.
  std::string package(const std::string& name) {
    return testing::make_zip({{.name = name + "/skin.json", .data = R"({"name":")" + name + R"(","tokens":{"accent":"#123456"}})"},
                              {.name = name + "/bg.png", .data = "png"}});
  }
  // Serves `bytes` at /files/nuvra/skins/<file>; answers the link.
  std::string serve(Json& routes, const std::string& file, const std::string& bytes, const std::string& sha = "") {
    // This only records the route. The caller has to pass the finished table to set_routes before
    // fetching.
    routes["/files/nuvra/skins/" + file] = {{"file", server.write_file(file, bytes)}, {"type", "application/zip"}};
    // With no sum given, the true one of the bytes is used; a given one lets a test send a link
    // that does not match its package. The address goes in unencoded and still reads as one value,
    // because it holds no "&" or "#".
    return "nuvra://skin/install?url=" + server.origin() + "/files/nuvra/skins/" + file +
           "&sha256=" + (sha.empty() ? unpack::sha256_hex(bytes) : sha);
  }
  // Parsing and downloading share one result, so a test can compare the error without knowing
  // which step refused. Nothing is installed here.
  Result<SkinFiles> fetch(const std::string& link) {
    auto parsed = parse_skin_link(link, settings.hosts.maker);
    if (!parsed) return parsed.take_error();
    return download_skin(*parsed, settings);
  }
  testing::FakeCatalogue server;
  sources::CatalogueSettings settings;
};

TEST_F(SkinLinkDownload, FetchesChecksAndReadsThePackage) {
  Json routes = Json::object();
  const std::string neon = package("Neon");
  const std::string good = serve(routes, "neon.zip", neon);
  // The same bytes as the good package, so the download itself succeeds and only the sum can fail.
  const std::string wrong_sum = serve(routes, "neon2.zip", neon, std::string(64, '0'));
  // The sum is the right one for this text, so the file passes that check and is refused only when
  // it is opened as a ZIP.
  const std::string not_zip = serve(routes, "text.zip", "just text");
  // A relative location is resolved against the address that sent it, and then passes the trust
  // rule.
  routes["/files/nuvra/skins/hop.zip"] = {{"status", 302}, {"location", "/files/nuvra/skins/neon.zip"}};
  // This redirect and the next two each break one part of the rule: another host, plain http, and
  // a folder other than skins.
  routes["/files/nuvra/skins/away.zip"] = {{"status", 302}, {"location", "https://evil.example/files/nuvra/skins/neon.zip"}};
  routes["/files/nuvra/skins/plain.zip"] = {{"status", 302}, {"location", "http://127.0.0.1:" + std::to_string(server.port()) + "/files/nuvra/skins/neon.zip"}};
  routes["/files/nuvra/skins/up.zip"] = {{"status", 302}, {"location", "/files/nuvra/plugins/neon.zip"}};
  // A chain from r0 to r6, each file pointing to the next. Starting at r0 takes six redirects,
  // starting at r1 takes five.
  for (int i = 0; i < 6; ++i)
    routes["/files/nuvra/skins/r" + std::to_string(i) + ".zip"] = {{"status", 302}, {"location", "/files/nuvra/skins/r" + std::to_string(i + 1) + ".zip"}};
  // The chain ends in a real package, so r0 can fail only because of the number of hops.
  routes["/files/nuvra/skins/r6.zip"] = {{"file", server.write_file("r6.zip", neon)}};
  // 20 << 20 is 20,971,520 bytes, the largest package accepted; this one is a single byte over.
  routes["/files/nuvra/skins/big.zip"] = {{"fill", "x"}, {"size", (20 << 20) + 1}};
  routes["/files/nuvra/skins/edge.zip"] = {{"fill", "x"}, {"size", 20 << 20}};
  server.set_routes(routes);
  const std::string sha = unpack::sha256_hex(neon);
  // For routes made without serve(): redirects, generated bodies and a file that does not exist.
  auto link_to = [&](const std::string& file, const std::string& sum) {
    return "nuvra://skin/install?url=" + server.origin() + "/files/nuvra/skins/" + file + "&sha256=" + sum;
  };

  auto files = fetch(good);
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(files->size(), 2u);
  EXPECT_EQ(fetch(wrong_sum).error(), "suma kontrolna pobranej skórki się nie zgadza");
  EXPECT_EQ(fetch(not_zip).error().rfind("to nie jest poprawna paczka ZIP: ", 0), 0u);
  EXPECT_TRUE(fetch(link_to("hop.zip", sha)));
  EXPECT_TRUE(fetch(link_to("r1.zip", sha)));  // five redirects
  EXPECT_EQ(fetch(link_to("r0.zip", sha)).error(), "nie mogę pobrać skórki: za dużo przekierowań");
  // A redirect that leaves the folder gets the same text as a link that pointed outside it from
  // the start.
  for (const char* away : {"away.zip", "plain.zip", "up.zip"})
    EXPECT_EQ(fetch(link_to(away, sha)).error(), "paczka nie pochodzi z zaufanego katalogu skórek") << away;
  EXPECT_EQ(fetch(link_to("missing.zip", sha)).error(), "nie mogę pobrać skórki: serwer odpowiedział błędem 404");
  EXPECT_EQ(fetch(link_to("big.zip", sha)).error(), "paczka ze skórką jest za duża");
  // Exactly at the limit the size passes. The body is filler, not the package this sum belongs to,
  // so the refusal moves on to the checksum.
  EXPECT_EQ(fetch(link_to("edge.zip", sha)).error(), "suma kontrolna pobranej skórki się nie zgadza");  // read whole
  // The redirect to another host was never fetched; the checked addresses were, as written.
  for (const auto& target : server.take_requests()) EXPECT_EQ(target.rfind("/files/nuvra/skins/", 0), 0u) << target;
}

TEST_F(SkinLinkDownload, ABatchInstallsEachLinkAndAFailedOneStopsNoOther) {
  Json routes = Json::object();
  const std::string first = serve(routes, "first.zip", package("First"));
  // The bad link stands in the middle, so the third install shows that the batch carries on after
  // a refusal.
  const std::string second = serve(routes, "second.zip", package("Second"), std::string(64, 'f'));
  const std::string third = serve(routes, "third.zip", package("Third"));
  server.set_routes(routes);
  log::set_filter(log::Level::Info);
  install_skins_from_links(app, {first, second, third});
  log::set_filter(log::Level::Warn);
  EXPECT_TRUE(fs::exists(skins_dir / "first" / "bg.png"));
  EXPECT_FALSE(fs::exists(skins_dir / "second"));
  EXPECT_TRUE(fs::exists(skins_dir / "third" / "skin.json"));
  // Skins installed from links are activated, so the last one that succeeds stays active.
  EXPECT_EQ(skins->active_id(), "disk:third");
  EXPECT_EQ(changes().back()["tokens"]["accent"], "#123456");
  // One save for each activated skin; the refused link asks for none.
  EXPECT_EQ(saves, 2);
  const std::string logged = log::captured();
  EXPECT_NE(logged.find("zainstalowano skórkę ze strony: First (disk:first)"), std::string::npos) << logged;
  EXPECT_NE(logged.find("odrzucono instalację skórki ze strony: suma kontrolna pobranej skórki się nie zgadza"), std::string::npos);
  EXPECT_NE(logged.find("zainstalowano skórkę ze strony: Third (disk:third)"), std::string::npos);
}

}  // namespace
}  // namespace nuvra::skins
