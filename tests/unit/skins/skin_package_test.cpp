// The two readers of a skin on its way in: a ZIP package and a folder the user picked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fixtures.h"
#include "skins/skin_files.h"
#include "unpack/zip_archive.h"
#include "zip_maker.h"

namespace nuvra::skins {
namespace {
namespace fs = std::filesystem;
using testing::make_zip;
using testing::ZipItem;

// Both ways in, read_skin_package for an opened archive and read_skin_folder for a directory, give
// a SkinFiles list of name and content pairs, or an error text. Most tests compare only the names,
// which this helper takes out in list order, so the order of archive entries counts. The limits
// are probed just at and just over their edges: 256 KiB for skin.json, 4 MiB for another file, 32
// files and 20 MiB in all. Archives that no ordinary writer makes are built by altering the bytes
// of a valid one.
std::vector<std::string> names(const SkinFiles& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.first);
  return out;
}

// The names taken from a package, or the error it gives.
std::string read_package(const std::string& bytes) {
  // The "open: " prefix tells an archive that could not be opened at all from one that the skin
  // reader refused.
  auto archive = unpack::ZipArchive::open_bytes(bytes);
  if (!archive) return "open: " + archive.error();
  auto files = read_skin_package(*archive);
  if (!files) return files.error();
  std::string out;
  for (const auto& n : names(*files)) out += (out.empty() ? "" : ",") + n;
  return out;
}

// These 15 bytes are also the base for the limit cases, which pad them with spaces, harmless after
// a JSON value, to exactly 262144 or 262145 bytes.
const std::string kJson = R"({"name":"Neon"})";

// One byte per image, so a test that uses many of them meets the limit on their number and not the
// one on size.
std::vector<ZipItem> images(int n, const std::string& folder = "") {
  std::vector<ZipItem> out;
  for (int i = 0; i < n; ++i) out.push_back({.name = folder + "i" + std::to_string(i) + ".png", .data = "p"});
  return out;
}

// Both lists come by value and the second is appended, so skin.json stays the first entry of the
// archive.
std::vector<ZipItem> with(std::vector<ZipItem> items, std::vector<ZipItem> more) {
  items.insert(items.end(), more.begin(), more.end());
  return items;
}

TEST(SkinPackage, TakesTheFilesBesideTheShallowestSkinJson) {
  // The name is written with an X and then patched to a NUL. Both forms are 7 bytes long, so the
  // lengths and offsets stored in the archive stay right.
  const std::string nul_name = testing::patch(make_zip({{.name = "skin.json", .data = kJson}, {.name = "aXb.png", .data = "x"}}), "aXb.png", std::string("a\0b.png", 7));
  // The folder of the chosen skin.json is cut from the names, and what lies deeper or elsewhere is
  // left out without an error. Such entries do not count towards the 32 files either, so 200
  // images under other/ still read. Two faults refuse the whole package wherever they are: an
  // encrypted entry, even outside the skin's folder, and a path that appears twice once
  // backslashes are read as slashes.
  struct Case {
    const char* what;
    std::string zip;
    // Either the taken names joined with commas, in archive order, or the error text.
    std::string expected;
  } cases[] = {
      {"top level", make_zip({{.name = "skin.json", .data = kJson}, {.name = "bg.png", .data = "b"}, {.name = "fonts/a.woff2", .data = "f"}}), "skin.json,bg.png"},
      {"one folder", make_zip({{.name = "MySkin/", .data = ""}, {.name = "MySkin/skin.json", .data = kJson}, {.name = "MySkin/bg.png", .data = "b"}}), "skin.json,bg.png"},
      {"top wins over a folder", make_zip({{.name = "other/skin.json", .data = kJson}, {.name = "other/o.png", .data = "o"}, {.name = "skin.json", .data = kJson}, {.name = "t.png", .data = "t"}}), "skin.json,t.png"},
      {"equal depth: the first", make_zip({{.name = "a/skin.json", .data = kJson}, {.name = "b/skin.json", .data = kJson}, {.name = "b/b.png", .data = "b"}, {.name = "a/a.png", .data = "a"}}), "skin.json,a.png"},
      {"backslash is a separator", make_zip({{.name = "MySkin\\skin.json", .data = kJson}, {.name = "MySkin\\bg.png", .data = "b"}}), "skin.json,bg.png"},
      {"unsafe names passed over", make_zip({{.name = "skin.json", .data = kJson}, {.name = "../evil.png", .data = "e"}, {.name = "/abs.png", .data = "a"}, {.name = "C:x.png", .data = "c"}, {.name = "ok.png", .data = "o"}}), "skin.json,ok.png"},
      // libzip shows the NUL as a space; the entry is passed over, never taken under another name.
      {"a NUL in a name", nul_name, "skin.json"},
      // A second end record in the comment would leave the names checked here apart from libzip's.
      {"a NUL behind a second end record", testing::with_fake_end_record(nul_name),
       "uszkodzona paczka: więcej niż jeden rekord końca katalogu"},
      {"a comment holding an end record of no directory", [] {
         std::string zip = make_zip({{.name = "skin.json", .data = kJson}});
         // An end record closes with the length of the archive comment in two bytes, low byte
         // first. Setting it to 22, the size of an end record without a comment, makes the bytes
         // appended below a proper comment that happens to look like a second record.
         zip[zip.size() - 2] = 22;
         // One entry of one byte at the start, where a local header stands and no directory.
         return zip + std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0\x01\0\0\0\0\0\0\0\0\0", 22);
       }(), "skin.json"},
      {"an unsafe description is none", make_zip({{.name = "../skin.json", .data = kJson}, {.name = "a.png", .data = "a"}}), "w paczce nie ma pliku skin.json"},
      {"a link is passed over", make_zip({{.name = "skin.json", .data = kJson}, {.name = "bg.png", .data = "/etc/passwd", .unix_mode = 0120777}, {.name = "ok.png", .data = "o", .unix_mode = 0100644}}), "skin.json,ok.png"},
      {"kinds by extension", make_zip({{.name = "skin.json", .data = kJson}, {.name = "preview.svg", .data = "s"}, {.name = "readme.txt", .data = "r"}, {.name = "cover.bmp", .data = "c"}, {.name = ".png", .data = "d"}, {.name = "BG.PNG", .data = "b"}}), "skin.json,BG.PNG"},
      {"CP437 name decoded", make_zip({{.name = "skin.json", .data = kJson}, {.name = "t\x82o.png", .data = "t"}}), "skin.json,t\xc3\xa9o.png"},
      {"letter case of skin.json", make_zip({{.name = "Skin.json", .data = kJson}, {.name = "SKIN.JSON", .data = kJson}}), "w paczce nie ma pliku skin.json"},
      {"empty archive", std::string("PK\x05\x06", 4) + std::string(18, '\0'), "w paczce nie ma pliku skin.json"},
      {"no archive at all", "", "open: Not a zip archive"},
      {"a name twice", testing::patch(make_zip({{.name = "skin.json", .data = kJson}, {.name = "bg.png", .data = "1"}, {.name = "bX.png", .data = "2"}}), "bX.png", "bg.png"), "uszkodzona paczka: plik bg.png występuje dwa razy"},
      {"twice through a backslash", make_zip({{.name = "s/skin.json", .data = kJson}, {.name = "s/bg.png", .data = "1"}, {.name = "s\\bg.png", .data = "2"}}), "uszkodzona paczka: plik s/bg.png występuje dwa razy"},
      {"skin.json at its limit", make_zip({{.name = "skin.json", .data = kJson + std::string(262144 - kJson.size(), ' ')}}), "skin.json"},
      {"skin.json over it", make_zip({{.name = "skin.json", .data = kJson + std::string(262145 - kJson.size(), ' ')}}), "plik skin.json jest za duży"},
      {"an image at 4 MiB", make_zip({{.name = "skin.json", .data = kJson}, {.name = "big.png", .data = std::string(4 << 20, 'x')}}), "skin.json,big.png"},
      {"32 files", make_zip(with({{.name = "skin.json", .data = kJson}}, images(31))), "skin.json,i0.png,i1.png,i2.png,i3.png,i4.png,i5.png,i6.png,i7.png,i8.png,i9.png,i10.png,i11.png,i12.png,i13.png,i14.png,i15.png,i16.png,i17.png,i18.png,i19.png,i20.png,i21.png,i22.png,i23.png,i24.png,i25.png,i26.png,i27.png,i28.png,i29.png,i30.png"},
      {"33 files", make_zip(with({{.name = "skin.json", .data = kJson}}, images(32))), "paczka ze skórką jest za duża"},
      {"many entries elsewhere do not count", make_zip(with({{.name = "skin.json", .data = kJson}}, images(200, "other/"))), "skin.json"},
      {"bomb by its declared size", testing::set_declared_size(make_zip({{.name = "skin.json", .data = kJson}, {.name = "bomb.png", .data = "x"}}), "bomb.png", 5u << 20), "plik bomb.png jest za duży"},
      {"over 20 MiB in all", [] {
         std::vector<ZipItem> items = {{.name = "skin.json", .data = kJson}};
         // Each image is at its own limit and five of them make exactly 20 MiB, so the 15 bytes of
         // skin.json are what tips the total over.
         for (int i = 0; i < 5; ++i) items.push_back({.name = "i" + std::to_string(i) + ".png", .data = std::string(4 << 20, '\0')});
         return make_zip(items);
       }(), "paczka ze skórką jest za duża"},
      {"an encrypted entry anywhere", make_zip({{.name = "skin.json", .data = kJson}, {.name = "x/secret.txt", .data = "s", .password = "pw"}}), "uszkodzona paczka: "},
  };
  for (const auto& c : cases) {
    const std::string got = read_package(c.zip);
    // An expected text ending in ": " is followed by the ZIP reader's own words.
    if (c.expected.ends_with(": "))
      EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.what << ": " << got;
    else
      EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(SkinPackage, ABombThatLiesAboutItsSizeIsStoppedByWhatItInflatesTo) {
  // 5 MiB is over the limit for one file, and a run of equal bytes deflates to very little.
  const std::string five_mib(5 << 20, '\0');
  // A claim of 100 bytes gets through a check of declared sizes, so only the unpacking itself can
  // notice the rest.
  const std::string zip = testing::set_declared_size(
      make_zip({{.name = "skin.json", .data = kJson}, {.name = "bomb.png", .data = five_mib}}), "bomb.png", 100);
  const std::string got = read_package(zip);
  // The reader either inflates past the limit (too big) or stops at the declared size and finds
  // the checksum wrong (cannot unpack): never a taken file.
  EXPECT_TRUE(got == "plik bomb.png jest za duży" || got.rfind("nie mogę rozpakować bomb.png: ", 0) == 0) << got;
}

// Sizes that lie low add up to what really inflates: six entries that each claim 100 bytes and
// hold 4 MiB are 24 MiB, over the package's 20 MiB, and an entry whose content differs from its
// claim is refused even when it is small.
TEST(SkinPackage, WhatInflatesCountsAgainstTheLimitsNotWhatTheArchiveClaims) {
  std::vector<ZipItem> items = {{.name = "skin.json", .data = kJson}};
  // Every image is allowed on its own at 4 MiB; only the sum of the real sizes is too much.
  for (int i = 0; i < 6; ++i) items.push_back({.name = "i" + std::to_string(i) + ".png", .data = std::string(4 << 20, '\0')});
  std::string lying = make_zip(items);
  // Each round alters the archive the last one returned, so all six claims end up low.
  for (int i = 0; i < 6; ++i) lying = testing::set_declared_size(std::move(lying), "i" + std::to_string(i) + ".png", 100);
  // Three refusals are accepted, depending on what is noticed first: the total, the wrong size of
  // the first image, or a failure to unpack it. A list of names is never right here.
  const std::string many = read_package(lying);
  EXPECT_TRUE(many == "paczka ze skórką jest za duża" || many.starts_with("uszkodzona paczka: plik i0.png") ||
              many.starts_with("nie mogę rozpakować i0.png: "))
      << many;

  // The content is 12 bytes and the claim is 3. No limit is near, so the mismatch alone has to
  // refuse it.
  const std::string small = read_package(testing::set_declared_size(
      make_zip({{.name = "skin.json", .data = kJson}, {.name = "a.png", .data = "twelve bytes"}}), "a.png", 3));
  EXPECT_TRUE(small == "uszkodzona paczka: plik a.png ma inny rozmiar, niż podaje" ||
              small.starts_with("nie mogę rozpakować a.png: "))
      << small;
}

TEST(SkinPackage, FromAFile) {
  fixtures::TempDir dir;
  const fs::path zip = dir.path() / "s.zip";
  testing::write_zip(zip, {{.name = "skin.json", .data = kJson}, {.name = "a.png", .data = "a"}});
  auto files = read_skin_zip(zip.string());
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(names(*files), (std::vector<std::string>{"skin.json", "a.png"}));
  // The content is compared here as well as the name, which shows that each name is paired with
  // its own bytes.
  EXPECT_EQ((*files)[1].second, "a");
  // A file that exists but is no archive gets the format text, while a missing one gets the
  // system's reason for not opening it.
  std::ofstream(dir.path() / "no.zip") << "not a zip";
  EXPECT_EQ(read_skin_zip((dir.path() / "no.zip").string()).error().rfind("to nie jest poprawna paczka ZIP: ", 0), 0u);
  EXPECT_EQ(read_skin_zip((dir.path() / "missing.zip").string()).error(),
            "nie mogę otworzyć paczki: " + std::string(std::strerror(ENOENT)));
}

// The members are public because the cases below reach them through a SkinFolder reference; a test
// class derived from this one could not use protected members that way.
class SkinFolder : public ::testing::Test {
 public:
  void file(const std::string& name, const std::string& bytes) {
    // Parent folders are made first, so a name such as "extra/x.png" can be given directly.
    fs::create_directories((dir.path() / name).parent_path());
    std::ofstream(dir.path() / name, std::ios::binary) << bytes;
  }
  Result<SkinFiles> read() { return read_skin_folder(dir.path().string()); }
  fixtures::TempDir dir;
};

TEST_F(SkinFolder, TakesSkinJsonAndTheImagesAndFontsBesideIt) {
  file("skin.json", kJson);
  file("tlo.png", "png");
  file("F.WOFF2", "font");
  file("notes.txt", "n");
  // Sub-folders are not searched: neither this image nor the second skin.json below adds to the
  // result.
  file("extra/x.png", "x");
  file("extra/skin.json", kJson);
  // The link has an image's extension and is still passed over, so a skin folder cannot pull in
  // files from elsewhere.
  fs::create_symlink("/etc/hostname", dir.path() / "link.png");
  auto files = read();
  ASSERT_TRUE(files) << files.error();
  auto got = names(*files);
  // The folder is read in no fixed order. The sort is by byte value, which puts the capital F
  // first.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"F.WOFF2", "skin.json", "tlo.png"}));
}

TEST_F(SkinFolder, RefusesWhatBreaksTheLimitsWithThePartsTexts) {
  // skin.json counts as one of the 32 files, so 31 images read and 32 do not. Five images of 4 MiB
  // fill the 20 MiB exactly, and skin.json takes the total over. The skin.json made of 262144
  // spaces reads without error, because the reader measures the file and leaves its JSON to the
  // install step.
  struct Case {
    const char* what;
    // Each case fills the folder through the fixture it is handed, so the table can be written
    // before any file exists.
    std::function<void(SkinFolder&)> make;
    std::string expected;  // "" = reads
  } cases[] = {
      {"only in a sub-folder", [](SkinFolder& f) { f.file("sub/skin.json", kJson); }, "w paczce nie ma pliku skin.json"},
      {"Skin.json", [](SkinFolder& f) { f.file("Skin.json", kJson); }, "w paczce nie ma pliku skin.json"},
      {"skin.json at 256 KiB", [](SkinFolder& f) { f.file("skin.json", std::string(262144, ' ')); }, ""},
      {"skin.json over", [](SkinFolder& f) { f.file("skin.json", std::string(262145, ' ')); }, "plik skin.json jest za duży"},
      {"an image over 4 MiB", [](SkinFolder& f) { f.file("skin.json", kJson); f.file("a.png", std::string((4 << 20) + 1, 'x')); }, "plik a.png jest za duży"},
      {"31 images", [](SkinFolder& f) { f.file("skin.json", kJson); for (int i = 0; i < 31; ++i) f.file("i" + std::to_string(i) + ".png", "p"); }, ""},
      {"32 images", [](SkinFolder& f) { f.file("skin.json", kJson); for (int i = 0; i < 32; ++i) f.file("i" + std::to_string(i) + ".png", "p"); }, "paczka ze skórką jest za duża"},
      {"five 4 MiB images", [](SkinFolder& f) { f.file("skin.json", kJson); for (int i = 0; i < 5; ++i) f.file("i" + std::to_string(i) + ".png", std::string(4 << 20, 'x')); }, "paczka ze skórką jest za duża"},
  };
  for (const auto& c : cases) {
    // The cases share one directory; without wiping it, files from an earlier case would count
    // towards the next one's limits.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    c.make(*this);
    auto r = read();
    EXPECT_EQ(r ? std::string() : r.error(), c.expected) << c.what;
  }
  // A folder that is not there reports the system's reason, not a missing skin.json.
  EXPECT_EQ(read_skin_folder((dir.path() / "gone").string()).error(),
            "nie mogę odczytać katalogu: " + std::string(std::strerror(ENOENT)));
}

TEST(ShallowestSkinJson, FewestSlashesAndTheEarliestOfEqualDepth) {
  // The function answers with an index into the entries, or nothing. Turning that into a path, or
  // "none", lets the checks below compare plain text.
  auto pick = [](std::vector<std::string> paths) -> std::string {
    std::vector<SkinPathEntry> e;
    for (auto& p : paths) e.push_back({p, 0});
    auto i = shallowest_skin_json(e);
    return i ? e[*i].path : "none";
  };
  // skin.json.bak has the fewest slashes but not the exact name, so it does not compete; one slash
  // then beats two.
  EXPECT_EQ(pick({"a/b/skin.json", "c/skin.json", "skin.json.bak"}), "c/skin.json");
  // At equal depth the position in the list decides, so the order of entries in an archive
  // matters.
  EXPECT_EQ(pick({"x/skin.json", "y/skin.json"}), "x/skin.json");
  EXPECT_EQ(pick({"Skin.json", "a/SKIN.JSON"}), "none");
  // A shallower entry wins even when it comes later, so the search cannot stop at the first match.
  EXPECT_EQ(pick({"a/skin.json", "skin.json"}), "skin.json");
}

}  // namespace
}  // namespace nuvra::skins
