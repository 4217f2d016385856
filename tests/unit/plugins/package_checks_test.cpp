// What an add-on package passes before it is installed: the link that names it, the catalogue's
// description, the checksum and signature over its exact bytes, and the entries it may hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "plugins/catalogue.h"
#include "plugins/installed.h"
#include "plugins/package.h"
#include "plugins/package_check.h"
#include "plugins/plugin_link.h"
#include "lone_surrogates.h"
#include "signed_packages.h"
#include "unpack/checksum.h"
#include "zip_maker.h"

namespace nuvra::plugins {
namespace {

namespace fs = std::filesystem;
using testing::base64;
using testing::KeyPair;
using testing::make_zip;
using testing::ZipItem;

// A row holds either the decoded id or the full error text. The rows fix three stages: text that
// is no link at all, a link whose scheme, host or path is not the install command, and an `id`
// parameter that is absent or malformed. Names and values are percent-decoded before they are
// judged, so `a%62c` passes as `abc` while `a%2Fb` is refused for its slash. The first `id` wins.
TEST(PluginLink, TableOfCases) {
  // 64 characters is the longest id accepted; the row that appends one more "a" shows 65 refused.
  const std::string id64(64, 'a');
  struct Case {
    std::string link, answer;  // the id, or the error
  } cases[] = {
      {"nuvra://plugin/install?id=deconstruct", "deconstruct"},
      {"nuvra://plugin/install?id=abc&id=def", "abc"},
      {"nuvra://plugin/install?x=1&id=abc", "abc"},
      {"nuvra://plugin/install?id=abc#top", "abc"},
      {"nuvra://plugin/install?id=a%62c", "abc"},
      {"nuvra://plugin/install?%69d=abc", "abc"},
      {"nuvra://plugin/install?id=" + id64, id64},
      {"nuvra://plugin/install?id=" + id64 + "a", "nieprawidłowa nazwa dodatku"},
      {"nuvra://plugin/install?id=Abc", "nieprawidłowa nazwa dodatku"},
      {"nuvra://plugin/install?id=a+b", "nieprawidłowa nazwa dodatku"},
      {"nuvra://plugin/install?id=..", "nieprawidłowa nazwa dodatku"},
      {"nuvra://plugin/install?id=a%2Fb", "nieprawidłowa nazwa dodatku"},
      {"nuvra://plugin/install?id=", "nieprawidłowa nazwa dodatku"},
      {"nuvra://plugin/install?id", "nieprawidłowa nazwa dodatku"},
      {"nuvra://plugin/install?ID=abc", "link nie zawiera nazwy dodatku"},
      {"nuvra://plugin/install", "link nie zawiera nazwy dodatku"},
      {"nuvra://plugin/install/?id=abc", "nieznane polecenie w linku Nuvra"},
      {"nuvra://plugin/remove?id=abc", "nieznane polecenie w linku Nuvra"},
      {"nuvra://PLUGIN/install?id=abc", "nieznane polecenie w linku Nuvra"},
      {"nuvra://skin/install?id=abc", "nieznane polecenie w linku Nuvra"},
      {"https://plugin/install?id=abc", "nieznane polecenie w linku Nuvra"},
      {"nuvra:plugin/install?id=abc", "nieznane polecenie w linku Nuvra"},
      {"not a link", "nieprawidłowy link Nuvra"},
  };
  for (const auto& c : cases) {
    auto r = parse_plugin_link(c.link);
    EXPECT_EQ(r ? *r : r.error(), c.answer) << c.link;
  }
}

TEST(CatalogueDescription, RecordsPlatformsAndFileNames) {
  // Spliced into the texts so that the rows hold on whichever platform runs them. The
  // `windows-x86_64` row expects no match, so it needs a platform whose key is a different one.
  const std::string key = platform_key();
  const std::string pkg = R"({"file":"a.zip","sha256":"00","signature":"s"})";
  struct Case {
    std::string text;
    std::string answer;  // the chosen file, or the start of the error
  } cases[] = {
      {R"({"id":"x","packages":{")" + key + "\":" + pkg + "}}", "a.zip"},
      {R"({"id":"x","extra":1,"packages":{"any":{"file":"b.zip","sha256":"00","signature":"s","size":5}}})", "b.zip"},
      {R"({"id":"x","packages":{"any":{"file":"b.zip","sha256":"0","signature":"s"},")" + key + "\":" + pkg + "}}",
       "a.zip"},
      {R"(["x",{"any":["c.zip","00","s"]}])", "c.zip"},
      {R"({"id":"x","packages":{"windows-x86_64":)" + pkg + "}}", "none"},
      {R"({"id":"x","packages":{}})", "none"},
      {R"({"id":"x","packages":{"any":{"file":"b.zip","sha256":"00"}}})", "missing field `signature`"},
      {R"({"packages":{}})", "missing field `id`"},
      {R"({"id":"x","id":"y","packages":{}})", "duplicate key"},
      {R"({"id":1,"packages":{}})", "invalid type for `id`"},
      {R"({"id":"x","packages":[]})", "invalid type for `packages`"},
      {R"({"id":"x","packages":{"any":{"file":null,"sha256":"00","signature":"s"}}})", "invalid type for `file`"},
      {R"(["x"])", "invalid length 1"},
      {R"({"id":"x","packages":{}} x)", ""},  // trailing text: some error
  };
  for (const auto& c : cases) {
    auto index = parse_index(c.text);
    // A failed parse is matched by substring, and an empty answer is found in any message, which
    // is how the trailing-text row accepts whatever error comes. There is no index to choose from
    // afterwards, hence the `continue`.
    if (!index) {
      EXPECT_NE(c.answer, "a.zip") << c.text << ": " << index.error();
      EXPECT_NE(index.error().find(c.answer), std::string::npos) << c.text << ": " << index.error();
      continue;
    }
    // "none" stands for a description that parsed but has nothing for this platform. An entry
    // under the platform's own key goes before `any`: the third row offers both, b.zip under `any`
    // and a.zip under the key, and a.zip is chosen.
    auto chosen = choose_package(*index);
    EXPECT_EQ(chosen ? chosen->file : "none", c.answer) << c.text;
  }

  // A package file is a single path component that ends in lower-case `.zip` and has something
  // other than a dot at its start.
  for (const char* good : {"deconstruct-1.2.zip", "a.zip", "A_b-C.9.zip", "x.y.zip"})
    EXPECT_TRUE(valid_package_file(good)) << good;
  for (const char* bad : {".zip", "pkg.ZIP", "pkg.tar", "a b.zip", "../x.zip", "a/b.zip", "a%2fb.zip", ".x.zip", "ż.zip", "zip"})
    EXPECT_FALSE(valid_package_file(bad)) << bad;
  // The base address may come with or without its final slash; either way exactly one slash stands
  // before `files`.
  EXPECT_EQ(catalogue_folder("https://nuvra.app"), "https://nuvra.app/files/nuvra/plugins/");
  EXPECT_EQ(catalogue_folder("https://127.0.0.1:4443/"), "https://127.0.0.1:4443/files/nuvra/plugins/");
}

// An escape of a lone surrogate half is valid JSON: the description is read, the half as U+FFFD,
// and every package of it is still there.
TEST(CatalogueDescription, ALoneSurrogateEscapeCostsNoPackage) {
  const std::string pkg = R"({"file":"a.zip","sha256":"00","signature":"s"})";
  // The escape is put both in a plain value and in a package key, since the two are read at
  // different places in the description.
  for (const auto& c : testing::lone_surrogates()) {
    const std::string text = testing::with_escape(
        R"({"id":"x","note":"@lone@","packages":{"@lone@":)" + pkg + R"(,"any":)" + pkg + "}}", c.escaped);
    auto index = parse_index(text);
    ASSERT_TRUE(index) << c.what << ": " << index.error();
    EXPECT_EQ(index->id, "x") << c.what;
    // Two entries mean that the replaced key neither vanished nor swallowed the `any` entry beside
    // it.
    ASSERT_EQ(index->packages.size(), 2u) << c.what;
    EXPECT_EQ(index->packages.count(c.read), 1u) << c.what;
    EXPECT_EQ(choose_package(*index)->file, "a.zip") << c.what;
  }
}

// The signature with the group order added to S: the same point, but not a canonical scalar.
std::string with_uncanonical_s(std::string sig) {
  // Least significant byte first, like S itself, so the addition below can run upwards from index
  // 0.
  static const unsigned char L[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                      0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned carry = 0;
  // S is the second half of the signature, bytes 32 to 63; the first half stays as it was. A byte
  // 0x20 plus 0xed gives 0x10d: 0x0d is stored and 1 carried into the next byte. No carry is left
  // after the last byte, because S and the order are both below 2^253 and their sum fits in 256
  // bits.
  for (int i = 0; i < 32; ++i) {
    const unsigned sum = static_cast<unsigned char>(sig[32 + i]) + L[i] + carry;
    sig[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  return sig;
}

// Rows with two faults pin the order in which faults are reported: a wrong checksum hides a broken
// signature, and a bad key hides one too. Both sizes must give the same answers, so running the
// checksum beside the signature must not change which error wins.
TEST(PackageSignature, TableOfChecks) {
  // Creating the pairs also runs sodium_init, which has to happen before randombytes_buf is used
  // below.
  const KeyPair maker, stranger;
  const std::string key = maker.public_text();
  // Despite its name this is a refusal: the signature is well formed, 64 bytes once decoded, but
  // does not verify. `no_signature` is for text that does not decode to exactly 64 bytes.
  const std::string signature_ok = "podpis dodatku się nie zgadza — instalacja odrzucona";
  const std::string no_signature = "dodatek nie ma prawidłowego podpisu";
  const std::string bad_sum = "suma kontrolna pobranego dodatku się nie zgadza";
  const std::string bad_key = "uszkodzony klucz podpisu w programie";
  // A small package, and one large enough for the checksum to run beside the signature.
  for (const std::size_t size : {std::size_t{4096}, std::size_t{3} << 20}) {
    std::string package(size, '\0');
    randombytes_buf(package.data(), package.size());
    std::string flipped = package;
    // Flipping one bit is sure to change the byte, whatever random value it had.
    flipped[size / 2] = static_cast<char>(flipped[size / 2] ^ 0x01);
    const std::string sum = unpack::sha256_hex(package);
    const std::string sig_raw = maker.sign_raw(package);
    const std::string sig = base64(sig_raw);
    std::string url_safe = base64(sig_raw, sodium_base64_VARIANT_URLSAFE);
    // A 64-byte signature is 88 characters of Base64, the last two being padding. Cutting it to 84
    // leaves valid Base64 of only 63 bytes, and cutting at the first `=` leaves 86 characters
    // without padding; both count as no signature. White space is trimmed at the ends, Unicode
    // spaces included, but not accepted inside.
    struct Case {
      const char* what;
      std::string bytes, sha256, signature, key;
      std::string error;  // "" when accepted
    } cases[] = {
        {"valid", package, sum, sig, key, ""},
        {"white space around the signature", package, sum, " \t" + sig + "\r\n", key, ""},
        {"a no-break space around it", package, sum, "\u00a0" + sig + "\u2003", key, ""},
        {"one flipped byte, its own checksum", flipped, unpack::sha256_hex(flipped), sig, key, signature_ok},
        {"one flipped byte, the original checksum", flipped, sum, sig, key, bad_sum},
        {"checksum mismatch", package, std::string(64, '0'), sig, key, bad_sum},
        {"checksum mismatch before a broken signature", package, std::string(64, '0'), "x", key, bad_sum},
        {"signed by another key", package, sum, stranger.sign(package), key, signature_ok},
        {"truncated signature (63 bytes)", package, sum, base64(sig_raw.substr(0, 63)), key, no_signature},
        {"a signature of 65 bytes", package, sum, base64(sig_raw + "x"), key, no_signature},
        {"the signature cut in its text", package, sum, sig.substr(0, 84), key, no_signature},
        {"without padding", package, sum, sig.substr(0, sig.find('=')), key, no_signature},
        {"white space inside", package, sum, sig.substr(0, 40) + " " + sig.substr(40), key, no_signature},
        {"S not canonical", package, sum, base64(with_uncanonical_s(sig_raw)), key, signature_ok},
        {"all zero", package, sum, base64(std::string(64, '\0')), key, signature_ok},
        {"empty", package, sum, "", key, no_signature},
        {"key not base64", package, sum, sig, "not a key", bad_key},
        {"key of 31 bytes", package, sum, sig, base64(std::string(reinterpret_cast<const char*>(maker.pk.data()), 31)), bad_key},
        {"key not a curve point", package, sum, sig, base64(std::string(31, '\xff') + "\x7f"), bad_key},
        {"key of small order", package, sum, sig, base64(std::string("\x01") + std::string(31, '\0')), bad_key},
        {"bad key before a bad signature", package, sum, "x", "", bad_key},
    };
    for (const auto& c : cases) {
      auto r = verify_package(c.bytes, c.sha256, c.signature, c.key);
      EXPECT_EQ(r ? "" : r.error(), c.error) << c.what << " (" << size << " bytes)";
    }
    // The URL-safe alphabet differs from the standard one wherever the signature has "+" or "/".
    if (url_safe.find_first_of("-_") != std::string::npos) {
      // Pads to a multiple of four, so that missing padding cannot be the reason for the refusal.
      // 88 characters are one already, and then nothing is added.
      url_safe += std::string((4 - url_safe.size() % 4) % 4, '=');
      // The same signature bytes pass in the standard alphabet, so the alphabet alone causes this
      // refusal.
      EXPECT_EQ(verify_package(package, sum, url_safe, key).error(), no_signature);
    }
  }
}

// Gives a test its own temporary folder, unpacks archives into a staging folder inside it, and
// moves a successful result to `out`. As `out` is deleted at the start of an unpacking, its
// presence afterwards means that this last one succeeded.
class PackageUnpack : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() / ("nuvra-unpack-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so leftovers of an earlier run under the same name are
    // cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Unpacks into a fresh hidden folder; answers the error ("" on success) and keeps the folder.
  std::string unpack(const std::vector<ZipItem>& items) { return unpack_bytes(make_zip(items)); }
  std::string unpack_bytes(std::string bytes) {
    // Later checks must not see files of an earlier archive, and the rename below could not
    // replace a folder that still has files in it.
    fs::remove_all(dir / "out");
    auto st = unpack::StagingFolder::create(dir.string(), ".new-x-00000000");
    if (!st) return "staging: " + st.error();
    auto r = unpack_package(std::move(bytes), *st);
    // Counted before the rename, while the staging path still exists, and on failure as well.
    // Folders count like files, so 0 means that nothing at all was left in the staging folder.
    written = 0;
    for (auto it = fs::recursive_directory_iterator(st->path()); it != fs::recursive_directory_iterator(); ++it) ++written;
    if (r) fs::rename(st->path(), dir / "out");
    return r ? "" : r.error();
  }
  fs::path dir;
  int written = 0;  // what the last unpacking left in its folder
};

TEST_F(PackageUnpack, EntryNamesAndKinds) {
  const std::string unsafe = "paczka dodatku zawiera niebezpieczną ścieżkę";
  // Both slashes count as separators on every platform, and drive letters and server paths are
  // refused even where they would be ordinary file names. `a/../../x` goes down one level and up
  // two, so it ends above the root.
  for (const char* name : {"../x", "a/../../x", "/x", "\\x", "C:x", "C:/x", "c:\\x", "//server/share/x",
                           "\\\\server\\share\\x", "\\\\?\\C:\\x", "//./x", "..\\x", "a\\..\\..\\x"})
    EXPECT_EQ(unpack({{.name = name, .data = "d"}}), unsafe) << name;

  // `..` by itself is no reason for refusal: this path stays inside the package and reduces to
  // `x`, without the folder `a` being made on the way.
  ASSERT_EQ(unpack({{.name = "a/../x", .data = "1"}}), "");
  EXPECT_EQ(testing::read_bytes(dir / "out" / "x"), "1");
  EXPECT_FALSE(fs::exists(dir / "out" / "a"));
  // Backslashes split the name into folders, a leading `./` is dropped, and a trailing backslash
  // marks a folder entry.
  ASSERT_EQ(unpack({{.name = "a\\b\\c", .data = "2"}, {.name = "./d", .data = "3"}, {.name = "e\\", .data = ""}}), "");
  EXPECT_EQ(testing::read_bytes(dir / "out" / "a" / "b" / "c"), "2");
  EXPECT_EQ(testing::read_bytes(dir / "out" / "d"), "3");
  EXPECT_TRUE(fs::is_directory(dir / "out" / "e"));

  // A link is refused whatever it holds; the same entry made on MS-DOS is an ordinary file.
  EXPECT_EQ(unpack({{.name = "bin/run", .data = "/bin/sh", .unix_mode = 0120777}}), "paczka dodatku zawiera dowiązanie");
  // The data is the same as that of the link above; only the host system recorded for the entry
  // differs, so no Unix mode makes it a link.
  ASSERT_EQ(unpack({{.name = "bin/run", .data = "/bin/sh", .msdos = true}}), "");
  // symlink_status does not follow links; a plain status would report the target of a link and
  // could hide one.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out" / "bin" / "run")));
  // Nothing of the archive's modes is applied: not even an executable bit.
  ASSERT_EQ(unpack({{.name = "run", .data = "#!/bin/sh\n", .unix_mode = 0100777}}), "");
  struct stat st{};
  ASSERT_EQ(::stat((dir / "out" / "run").c_str(), &st), 0);
  // The mask takes in the set-id and sticky bits too, so none of those may come through either.
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // The later of two entries of one name wins.
  ASSERT_EQ(unpack_bytes(testing::patch(make_zip({{.name = "f", .data = "first"}, {.name = "g", .data = "second"}}), "g", "f")), "");
  EXPECT_EQ(testing::read_bytes(dir / "out" / "f"), "second");

  // rfind with position 0 tests for a prefix. What follows the prefix is the detail of the
  // particular fault and is left open here.
  EXPECT_EQ(unpack_bytes("not a zip").rfind("uszkodzona paczka dodatku: ", 0), 0u);
  EXPECT_EQ(unpack({{.name = "s", .data = "secret", .password = "pw"}}).rfind("uszkodzona paczka dodatku: ", 0), 0u);
  // These 22 bytes are a bare end-of-directory record with all its counts zero, the smallest valid
  // ZIP file. It unpacks to an empty folder and is not an error.
  EXPECT_EQ(unpack_bytes(std::string("PK\x05\x06", 4) + std::string(18, '\0')), "") << "an archive without entries";

  // A name with a NUL is refused, and so is an archive whose comment holds a second end record in
  // front of such a name: libzip reads the real directory, where the NUL shows as a space.
  const std::string nul_name = testing::patch(make_zip({{.name = "aXb", .data = "d"}}), "aXb", std::string("a\0b", 3));
  EXPECT_EQ(unpack_bytes(nul_name), unsafe);
  // The refusal is for the second end record, before any name is looked at: the error differs from
  // the one for the same archive without it.
  EXPECT_EQ(unpack_bytes(testing::with_fake_end_record(nul_name)),
            "uszkodzona paczka dodatku: więcej niż jeden rekord końca katalogu");
  EXPECT_EQ(written, 0);
  // `a b` is the name the entry would have had with its NUL read as a space.
  EXPECT_FALSE(fs::exists(dir / "out" / "a b"));
}

TEST_F(PackageUnpack, EntryAndSizeLimits) {
  std::vector<ZipItem> items;
  // These 64 entries share the folder `d`, which has no entry of its own and does not count
  // towards the limit.
  for (int i = 0; i < 64; ++i) items.push_back({.name = "d/" + std::to_string(i), .data = "x"});
  EXPECT_EQ(unpack(items), "");
  items.push_back({.name = "one-more", .data = "x"});
  // The 65th entry is refused although it is tiny: this limit is on the number of entries, not on
  // their size.
  EXPECT_EQ(unpack(items), "paczka dodatku ma za dużo plików");
  EXPECT_EQ(written, 0) << "refused before anything is written";

  // Exactly 160 MiB in all is accepted, one byte more is not; both entries of a name count.
  const std::string half(80u << 20, '\0');
  // Each half is 80 MiB, or 83886080 bytes, so the two come to 167772160. The second entry is
  // renamed to `a`, so the two share one name.
  EXPECT_EQ(unpack_bytes(testing::patch(make_zip({{.name = "a", .data = half}, {.name = "b", .data = half}}), "b", "a")), "");
  // One byte over, 167772161 in all. The names differ here, so the refusal rests on the total
  // alone.
  EXPECT_EQ(unpack({{.name = "a", .data = half}, {.name = "b", .data = half + "x"}}), "dodatek po rozpakowaniu jest za duży");
}

}  // namespace
}  // namespace nuvra::plugins
