/*
 * Builds skin folders on disk and drives the catalogue through its commands, or directly through
 * load_skin and skin_json. A folder with a readable skin.json gets the id "disk:" plus its name,
 * and the built-in classic skin always leads the list. Loading resolves the entries one by one: a
 * token, image or font that breaks a rule is dropped while the skin itself still loads. The chosen
 * id is kept apart from the skin's content, so it is saved and restored as text even when its
 * folder is gone, and the classic skin is shown meanwhile.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/core/app.h"
#include "app/core/command.h"
#include "lone_surrogates.h"
#include "skins_on_disk.h"
#include "platform/fake/fake_framework.h"
#include "platform/log.h"
#include "skins/commands.h"
#include "skins/install.h"
#include "skins/skin_catalogue.h"
#include "skins/skins.h"
#include "state/state_store.h"

namespace nuvra::skins {
namespace {
namespace fs = std::filesystem;

TEST_F(SkinsOnDisk, EmptyFolderListsTheClassicSkinAlone) {
  fs::remove_all(skins_dir);  // made again on the first listing
  auto list = call("skin_list");
  ASSERT_TRUE(list.ok) << list.error;
  EXPECT_EQ(list.value.dump(), R"([{"id":"builtin:classic","name":"Klasyczna","author":"Nuvra","builtin":true}])");
  EXPECT_TRUE(fs::is_directory(skins_dir));
}

TEST_F(SkinsOnDisk, ListsValidFoldersInByteOrderAndLeavesTheRestOut) {
  // The names "b", "B" and "a" separate byte order from alphabetical order: B is 0x42, a is 0x61
  // and b is 0x62, so the list runs B, a, b.
  skin("b", R"({"name":"Bee","author":"Ann"})");
  skin("B", R"({"name":"Big"})");
  skin("a", R"({"name":""})");
  // This description and the next are readable, so it is the leading dot of the folder name that
  // keeps them out.
  skin(".hidden", R"({"name":"Hidden"})");
  skin(".instalacja-x", R"({"name":"Half"})");
  skin("broken", "{");
  fs::create_directories(skins_dir / "no-description");
  write(skins_dir / "plain-file", R"({"name":"File"})");
  // A skin.json that is a folder is no skin; one that is a link to a regular file is.
  fs::create_directories(skins_dir / "dir-json" / "skin.json");
  // The link may lead out of the skins folder here; the images a skin names are held to a stricter
  // rule, tested below.
  write(outside.path() / "skin.json", R"({"name":"Linked"})");
  fs::create_directories(skins_dir / "linked");
  fs::create_symlink(outside.path() / "skin.json", skins_dir / "linked" / "skin.json");

  EXPECT_EQ(ids(), (std::vector<std::string>{"builtin:classic", "disk:B", "disk:a", "disk:b", "disk:linked"}));
  const Json list = call("skin_list").value;
  // Index 0 is the classic skin, so B, a and b sit at 1, 2 and 3.
  EXPECT_EQ(list[3].dump(), R"({"id":"disk:b","name":"Bee","author":"Ann","builtin":false})");
  // An empty name is no reason to leave a skin out.
  EXPECT_EQ(list[2]["name"], "");
  const std::string logged = log::captured();
  // An unreadable description is skipped with a warning that names the folder, and the rest of the
  // listing goes on.
  EXPECT_NE(logged.find("pomijam skórkę " + (skins_dir / "broken").string() + ": zły skin.json"), std::string::npos) << logged;
  EXPECT_NE(logged.find("nie rozumiem pliku skórki: "), std::string::npos);
}

// An escape of a lone surrogate half is valid JSON: the skin is listed with U+FFFD for the half,
// beside every other skin.
TEST_F(SkinsOnDisk, ALoneSurrogateEscapeCostsNoSkin) {
  skin("b", R"({"name":"Bee"})");
  for (const auto& c : testing::lone_surrogates()) {
    // Rewrites the same folder in each round, so the list stays at three: the classic skin, a and
    // b.
    skin("a", R"({"name":")" + c.escaped + R"(","tokens":{"--k":"v"}})");
    const Json list = call("skin_list").value;
    ASSERT_EQ(list.size(), 3u) << c.what << ": " << list.dump();
    EXPECT_EQ(list[1]["id"], "disk:a") << c.what;
    EXPECT_EQ(list[1]["name"], c.read) << c.what;
    EXPECT_EQ(list[2]["name"], "Bee") << c.what;
  }
}

TEST_F(SkinsOnDisk, LoadsOnlyExactIds) {
  skin("mine", R"({"name":"Mine"})");
  // The path in "disk:../skins/mine" would lead back to an existing skin, yet it is refused: an id
  // has to be the folder's own name, not a way to reach it. Case counts in both halves of the id.
  struct Case {
    const char* id;
    bool found;
  } cases[] = {{"builtin:classic", true}, {"disk:mine", true}, {"builtin:Classic", false}, {"disk:Mine", false},
               {"disk:none", false}, {"disk:.instalacja-x", false}, {"disk:../skins/mine", false}, {"", false}};
  // The folder really exists when its id is tried, so the refusal comes from the name and not from
  // a missing file.
  skin(".instalacja-x", R"({"name":"Half"})");
  for (const auto& c : cases) EXPECT_EQ(load_skin(c.id).has_value(), c.found) << c.id;
  EXPECT_EQ(skin_json(*load_skin(kClassicId)).dump(),
            R"({"id":"builtin:classic","name":"Klasyczna","tokens":{},"images":{},"fonts":[],"glass":null})");
}

// A real 1 × 1 PNG.
const std::string kTinyPng(
    "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
    "\0\0\0\x0aIDATx\x9c" "c\0\x01\0\0\x05\0\x01\x0d\x0a\x2d\xb4\0\0\0\0IEND\xae\x42\x60\x82",
    67);

TEST_F(SkinsOnDisk, ResolvesTokensImagesAndFontsThroughTheRules) {
  const std::string png = kTinyPng;
  write(skins_dir / "s" / "logo.PNG", png);
  // Bytes after a picture's end count for the file's size limit; decoders pass over them.
  write(skins_dir / "s" / "exact.png", png + std::string((4u << 20) - png.size(), 'x'));
  // One byte past exact.png: a file of 4 MiB, 4194304 bytes, is kept and one of 4194305 is
  // dropped.
  write(skins_dir / "s" / "over.png", png + std::string((4u << 20) + 1 - png.size(), 'x'));
  write(skins_dir / "s" / "f.ttf", "font");
  // This and the next two files hold a valid picture, so what refuses them is the path or the
  // name: a subfolder, two dots in a row, an unlisted extension.
  write(skins_dir / "s" / "sub" / "x.png", png);
  write(skins_dir / "s" / "a..png", png);
  write(skins_dir / "s" / "x.bmp", png);
  write(outside.path() / "secret.png", "outside");
  fs::create_symlink(outside.path() / "secret.png", skins_dir / "s" / "out.png");
  fs::create_symlink("logo.PNG", skins_dir / "s" / "in.png");
  // The delimiter J is needed because the text contains a bracket followed by a quote, in url(x)",
  // which would end a plain raw string early.
  skin("s", R"J({"name":"S","tokens":{"accent":"#ffb000","Accent":"#fff","radius":"url(x)"},
    "images":{"logo":"logo.PNG","backdrop":"exact.png","screen":"over.png","frame":"sub/x.png","thumb":"a..png",
      "corner-top":"x.bmp","corner-bottom":"f.ttf","icon-play":"out.png","icon-stop":"in.png","title-side":"../s/logo.PNG",
      "background":"logo.PNG","icon-eq":"missing.png"},
    "glass":{"effect":"mica","tokens":{"accent":"#000"}},
    "font-faces":[{"family":" Face ","file":"f.ttf","weight":"100 900","style":"oblique"},{"family":"Img","file":"logo.PNG"}]})J");

  auto loaded = load_skin("disk:s");
  ASSERT_TRUE(loaded);
  const Json j = skin_json(*loaded);
  // "Accent" fails the rule for names and "radius" the rule for values; their neighbour is
  // unaffected.
  EXPECT_EQ(j["tokens"].dump(), R"({"accent":"#ffb000"})");
  // The description's glass block is well formed, yet a skin from a folder comes out without
  // glass.
  EXPECT_TRUE(j["glass"].is_null());
  std::vector<std::string> slots;
  for (auto it = j["images"].begin(); it != j["images"].end(); ++it) slots.push_back(it.key());
  // Three of twelve entries remain, in key order and not in the order of the file. "background"
  // names a good picture but is not a slot, and "corner-bottom" names a font.
  EXPECT_EQ(slots, (std::vector<std::string>{"backdrop", "icon-stop", "logo"}));
  EXPECT_EQ(j["images"]["logo"], "data:image/png;base64," + b64(png));
  EXPECT_EQ(j["images"]["icon-stop"], j["images"]["logo"]);  // a link that stays inside is followed
  // The family is trimmed, and an unsupported style becomes null without costing the face. The
  // second face is dropped because its file is a picture.
  EXPECT_EQ(j["fonts"].dump(),
            R"([{"family":"Face","src":"data:font/ttf;base64,)" + b64("font") + R"(","weight":"100 900","style":null}])");
  EXPECT_NE(log::captured().find("plik skórki " + (skins_dir / "s" / "over.png").string() + " jest za duży"),
            std::string::npos);
}

TEST_F(SkinsOnDisk, APictureOfTooManyPixelsIsDroppedWhateverItsFileSize) {
  // Real pictures made by ffmpeg, each far below the 4 MiB file limit: 8000 × 8000 black is a PNG
  // of 187 KB and a quarter of a gigabyte decoded.
  const fs::path folder = skins_dir / "big";
  // Writes the picture with ffmpeg and returns its bytes. The format follows from the extension of
  // the name unless a codec is given, so the tool must be on the path and built with libwebp.
  auto picture = [&](const std::string& name, int width, int height, const std::string& codec = "") {
    const fs::path path = folder / name;
    fs::create_directories(folder);
    EXPECT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i color=black:s=" + std::to_string(width) + "x" +
                              std::to_string(height) + " -frames:v 1 " + codec + " -y " + fixtures::shell_word(path.string())))
        << name;
    return fixtures::bytes_of(path.string());
  };
  const std::string huge = picture("huge.png", 8000, 8000);
  // Makes sure the file limit cannot be what drops this picture; only its pixels are left as the
  // reason.
  ASSERT_LT(huge.size(), 4u << 20);
  // 4096 × 4096 is 16777216 pixels, the largest size kept. The "over" pictures have 4096 × 4098,
  // or 16785408, and are dropped.
  const std::string exact = picture("exact.png", 4096, 4096);
  struct Case {
    const char* slot;
    std::string file;
    bool kept;
  };
  // Formats come in pairs, one picture over the bound and one small, so a reader that fails on a
  // whole format shows up as a wrongly dropped small picture. WebP has three pairs because plain
  // lossy, lossless and alpha files store their size in different ways.
  std::vector<Case> cases = {
      // The same picture named by six slots: each is dropped.
      {"backdrop", "huge.png", false}, {"backdrop-main", "huge.png", false}, {"screen", "huge.png", false},
      {"playlist", "huge.png", false}, {"frame", "huge.png", false}, {"logo", "huge.png", false},
      {"thumb", "exact.png", true},
      {"corner-top", "over.jpg", false}, {"corner-bottom", "small.jpg", true},
      {"titlebar-left", "over.webp", false}, {"titlebar-right", "small.webp", true},
      {"title-side", "over-lossless.webp", false}, {"icon-prev", "small-lossless.webp", true},
      {"icon-play", "over-alpha.webp", false}, {"icon-pause", "small-alpha.webp", true},
      {"icon-stop", "over.gif", false}, {"icon-next", "small.gif", true},
      // A GIF that claims a 1 × 1 screen: its frame decides what it costs.
      {"icon-eq", "frame-over-screen.gif", false},
      // The name says PNG, the content is a JPEG: read as what it is.
      {"icon-minimize", "jpeg-named.png", false}, {"icon-maximize", "small-jpeg-named.png", true},
      // Content of no picture format the windows show: its size cannot be read.
      {"icon-close", "bitmap.png", false},
  };
  // 4096 × 4098 pixels: just past the bound (odd sizes are evened out by the encoder's format).
  picture("over.jpg", 4096, 4098);
  picture("small.jpg", 64, 32);
  picture("over.webp", 4096, 4098, "-c:v libwebp");
  picture("small.webp", 64, 32, "-c:v libwebp");
  picture("over-lossless.webp", 4096, 4098, "-c:v libwebp -lossless 1");
  picture("small-lossless.webp", 64, 32, "-c:v libwebp -lossless 1");
  picture("over-alpha.webp", 4096, 4098, "-vf format=rgba,colorchannelmixer=aa=0.5 -c:v libwebp");
  picture("small-alpha.webp", 64, 32, "-vf format=rgba,colorchannelmixer=aa=0.5 -c:v libwebp");
  picture("over.gif", 4096, 4098);
  picture("small.gif", 64, 32);
  std::string gif = picture("frame.gif", 5000, 5000);
  // Bytes 6 to 9 of a GIF hold the screen's width and height, low byte first; both become 1. The
  // frame inside stays 5000 × 5000, that is 25 million pixels.
  gif.replace(6, 4, std::string("\x01\x00\x01\x00", 4));
  write(folder / "frame-over-screen.gif", gif);
  write(folder / "jpeg-named.png", picture("j.jpg", 4096, 4098));
  write(folder / "small-jpeg-named.png", picture("s.jpg", 64, 32));
  // Made under its true extension, since ffmpeg would write a real PNG for a name ending in .png,
  // and renamed afterwards.
  picture("bitmap.bmp", 64, 32);
  fs::rename(folder / "bitmap.bmp", folder / "bitmap.png");

  Json images = Json::object();
  // Slots are the keys of the object, so a slot repeated in the table would overwrite its earlier
  // row.
  for (const auto& c : cases) images[c.slot] = c.file;
  skin("big", Json{{"name", "Big"}, {"images", images}}.dump());
  log::captured();
  auto loaded = load_skin("disk:big");
  ASSERT_TRUE(loaded);
  const Json j = skin_json(*loaded);
  const std::string logged = log::captured();
  for (const auto& c : cases) {
    const std::string warning = "plik skórki " + (folder / c.file).string() + " jest za duży";
    if (c.kept) {
      ASSERT_TRUE(j["images"].contains(c.slot)) << c.slot << " " << c.file;
      const std::string url = j["images"][c.slot];
      // What follows the comma must be the whole file in base64: a kept picture is passed on byte
      // for byte, not encoded anew.
      EXPECT_EQ(url.substr(url.find(',') + 1), b64(fixtures::bytes_of((folder / c.file).string()))) << c.file;
      EXPECT_EQ(logged.find(warning), std::string::npos) << c.file;
    } else {
      EXPECT_FALSE(j["images"].contains(c.slot)) << c.slot << " " << c.file;
      // The bitmap has no readable size, so it is dropped without the "too large" warning; the
      // last check of the test makes sure its name is not logged.
      if (c.file != "bitmap.png") {
        EXPECT_NE(logged.find(warning), std::string::npos) << c.file << "\n" << logged;
      }
    }
  }
  // One warning for each slot that named the huge picture.
  std::size_t warnings = 0;
  const std::string huge_warning = "plik skórki " + (folder / "huge.png").string() + " jest za duży";
  // Starts again one character after each match, which counts the occurrences in the log.
  for (auto at = logged.find(huge_warning); at != std::string::npos; at = logged.find(huge_warning, at + 1)) ++warnings;
  EXPECT_EQ(warnings, 6u);
  EXPECT_EQ(logged.find("bitmap.png"), std::string::npos);
}

TEST_F(SkinsOnDisk, TriesAtMostEightFontCandidatesCountingMissingFiles) {
  Json fonts = Json::object();
  // Ten usable fonts, Fa to Fj, to overrun the limit of eight.
  for (char c = 'a'; c <= 'j'; ++c) {
    write(skins_dir / "f" / (std::string(1, c) + ".woff2"), "w");
    fonts[std::string("F") + c] = std::string(1, c) + ".woff2";
  }
  fonts["A!"] = "a.woff2";  // a bad family, first in key order: does not count
  // Replaces the entry made by the loop, so Fb remains one of the candidates.
  fonts["Fb"] = "gone.woff2";  // a good family with a missing file: counts
  skin("f", Json{{"name", "F"}, {"fonts", fonts}}.dump());
  auto loaded = load_skin("disk:f");
  ASSERT_TRUE(loaded);
  std::vector<std::string> families;
  for (const auto& f : loaded->fonts) families.push_back(f.family);
  // The eight candidates are Fa to Fh. Fb uses up its place without giving a font, so seven load,
  // and Fi and Fj are not tried although their files exist.
  EXPECT_EQ(families, (std::vector<std::string>{"Fa", "Fc", "Fd", "Fe", "Ff", "Fg", "Fh"}));
}

TEST_F(SkinsOnDisk, SetAndActiveRoundTripWithTheStateKey) {
  skin("mine", R"({"name":"Mine","tokens":{"accent":"#123456"}})");
  auto set = call("skin_set", {{"id", "disk:mine"}});
  ASSERT_TRUE(set.ok) << set.error;
  EXPECT_EQ(set.value["id"], "disk:mine");
  EXPECT_EQ(skins->active_id(), "disk:mine");
  EXPECT_EQ(saves, 1);
  ASSERT_EQ(changes().size(), 1u);
  // The answer, the broadcast and skin_active carry the same JSON, so a window can apply whichever
  // reaches it.
  EXPECT_EQ(changes()[0], set.value);
  EXPECT_EQ(call("skin_active").value, set.value);

  // The state part writes the id alone, not the resolved skin.
  Persisted saved;
  skins_state_part(app).save(saved);
  EXPECT_EQ(saved.skin, "disk:mine");

  // A failed choice must leave no trace: the id, the save count and the events stay as they were.
  auto unknown = call("skin_set", {{"id", "disk:none"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.error, "nie ma takiej skórki");
  EXPECT_EQ(skins->active_id(), "disk:mine");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(changes().size(), 1u);

  // Choosing the active skin again reads, applies and saves again.
  ASSERT_TRUE(call("skin_set", {{"id", "disk:mine"}}).ok);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(changes().size(), 2u);
}

TEST_F(SkinsOnDisk, AGoneActiveSkinShowsClassicButKeepsItsId) {
  skin("gone", R"({"name":"Gone"})");
  ASSERT_TRUE(call("skin_set", {{"id", "disk:gone"}}).ok);
  fs::remove_all(skins_dir / "gone");
  // The folder is read again on each request, so its removal shows at once. The id stays, and the
  // skin can return if its folder does.
  EXPECT_EQ(call("skin_active").value["id"], "builtin:classic");
  EXPECT_EQ(skins->active_id(), "disk:gone");
}

TEST_F(SkinsOnDisk, RestoreFromTheStateFile) {
  const StatePart part = skins_state_part(app);
  part.restore(Persisted{});  // no key: nothing changes, nothing is sent
  EXPECT_EQ(skins->active_id(), "builtin:classic");
  EXPECT_TRUE(changes().empty());

  Persisted stored;
  stored.skin = "disk:gone";
  // Restoring an id that cannot be loaded still broadcasts: the windows get the classic skin,
  // while the id goes back into the state file unchanged.
  part.restore(stored);
  EXPECT_EQ(skins->active_id(), "disk:gone");
  ASSERT_EQ(changes().size(), 1u);
  EXPECT_EQ(changes()[0]["id"], "builtin:classic");
  Persisted saved;
  part.save(saved);
  EXPECT_EQ(saved.skin, "disk:gone");

  skin("back", R"({"name":"Back"})");
  stored.skin = "disk:back";
  part.restore(stored);
  // The same part restores again, this time to a folder that exists, and the skin itself is
  // broadcast.
  EXPECT_EQ(changes().back()["id"], "disk:back");
}

TEST_F(SkinsOnDisk, FolderCommandOpensTheSkinsFolder) {
  fs::remove_all(skins_dir);
  auto r = call("skin_folder");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::is_directory(skins_dir));
  ASSERT_EQ(fw.opened_uris().size(), 1u);
  EXPECT_EQ(fw.opened_uris()[0], "file://" + skins_dir.string());
  ::unsetenv("XDG_DATA_HOME");
  const char* saved_home = std::getenv("HOME");
  // Copied before HOME is removed, since the pointer from getenv need not survive a change to the
  // environment.
  const std::string keep = saved_home ? saved_home : "";
  ::unsetenv("HOME");
  // With neither variable set there is no place for the skins folder, and the command reports that
  // instead of opening something else.
  auto none = call("skin_folder");
  // Put back before the expectations, so later tests in the process find HOME again even when one
  // of these fails.
  if (!keep.empty()) ::setenv("HOME", keep.c_str(), 1);
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.error, "nie mogę przygotować katalogu skórek");
}

}  // namespace
}  // namespace nuvra::skins
