// Installing and updating add-ons from a fake catalogue over real TLS, with packages signed by a
// key pair made for the run: every refusal leaves the installed version working and listed, and
// nothing half-written stays in the add-ons folder, not even after the process is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "addon_folders.h"
#include "app/core/install.h"
#include "app/deep_links.h"
#include "app_harness.h"
#include "fake_catalogue.h"
#include "plugins/commands.h"
#include "plugins/install.h"
#include "plugins/installer.h"
#include "plugins/plugins.h"
#include "signed_packages.h"
#include "unpack/checksum.h"
#include "zip_maker.h"

namespace nuvra::plugins {
namespace {

namespace fs = std::filesystem;
using testing::KeyPair;
using testing::make_zip;
using testing::ZipItem;

// What the catalogue offers for one add-on; each field can be spoiled by a case.
struct Offer {
  std::string id;
  std::vector<ZipItem> files;
  std::string file = {};                       // the package's name in the catalogue
  // Becomes the key under "packages" in the description, while the manifest inside the package
  // names its own platform; a case can make the two differ.
  std::string platform = platform_key();
  std::function<void(Json&)> description = {};  // changes to the description
  std::function<void(std::string&)> bytes = {};  // changes to the package after signing
  const KeyPair* signer = nullptr;              // the maker's key unless set
  // Lets a case offer bytes that make_zip would not be asked for, such as an archive with no
  // entries.
  std::optional<std::string> raw = {};          // package bytes in place of `files`
};

// Each key in `changes` overwrites the same key of a valid manifest, so {{"api", 2}} spoils the
// api and leaves the rest as it was.
std::vector<ZipItem> program_files(const std::string& id, const std::string& version, Json changes = Json::object()) {
  Json m = testing::program_manifest(id, version);
  for (auto it = changes.begin(); it != changes.end(); ++it) m[it.key()] = it.value();
  // The script prints its own version, so running the installed copy tells which version is really
  // on disk, apart from what plugin.json says.
  return {{.name = "plugin.json", .data = m.dump()},
          {.name = "bin/run", .data = "#!/bin/sh\necho " + version + "\n"},
          {.name = "models/", .data = ""},
          {.name = "models/weights.bin", .data = std::string(1000, 'w')}};
}

std::vector<ZipItem> pack_files(const std::string& id, const std::string& version) {
  // The version in visuals.json differs from the manifest's on purpose: pack_version must report
  // the manifest's.
  return {{.name = "plugin.json", .data = testing::pack_manifest(id, version).dump()},
          {.name = "visuals.json",
           .data = Json{{"id", id}, {"version", "ignored"}, {"presets", Json::array({{{"key", id + "Ring"}, {"paint", "ring"}}})}}.dump()}};
}

// Joins an App with the add-on feature to a fake catalogue server. A test publishes offers,
// installs by id, and then looks at the result from several sides: the error text, the names in
// the add-ons folder, what the program prints, the listed pack version and the number of change
// events. The key pair, routes and serial belong to one test, so nothing published carries over to
// the next.
class CatalogueInstall : public testing::AppHarness<> {
 protected:
  void SetUp() override { prepare(false); }
  // With `install_file` the feature joins the App through its install file, as in the program.
  void prepare(bool install_file) {
    use_temp_folder(true);
    plugins = fs::path(app_dir()) / "plugins";
    if (install_file) {
      // This has to be on disk before install_plugins runs, because the test looks for its removal
      // as part of the start. The "{" makes plugin.json unreadable as JSON, as a half-written file
      // would be.
      testing::write_text(plugins / ".new-sep-00000001" / "plugin.json", "{");  // a killed install's
      Install in{app, table};
      ASSERT_TRUE(nuvra::install_plugins(in));
    } else {
      // Without the install file the state and the commands are put in by hand; the helpers below
      // use both.
      app.manage(std::make_shared<Plugins>());
      register_plugins_commands(table);
    }
    settings = server.settings();
    // Direct installs are handed these settings. Calls such as install_plugins_from_links get no
    // settings argument, so the public key, the server's origin and its certificate are put into
    // the environment as well.
    settings.hosts.maker = server.origin();
    ::setenv("NUVRA_TEST_PLUGIN_KEY", maker.public_text().c_str(), 1);
    ::setenv("NUVRA_TEST_MAKER_HOST", server.origin().c_str(), 1);
    ::setenv("NUVRA_TEST_CA_FILE", server.cert().c_str(), 1);
  }
  // The environment belongs to the whole process, so values left here would reach later tests and
  // point them at a server that is gone.
  void TearDown() override {
    for (const char* v : {"NUVRA_TEST_PLUGIN_KEY", "NUVRA_TEST_MAKER_HOST", "NUVRA_TEST_CA_FILE"}) ::unsetenv(v);
  }

  // The order matters. The checksum and the signature are taken from the package as built, then
  // the description hook runs, and the bytes hook last. A change made by `bytes` therefore does
  // not reach the description by itself; a case that wants a matching checksum has to set it in
  // `description`.
  void publish(const Offer& offer) {
    std::string bytes = offer.raw ? *offer.raw : make_zip(offer.files);
    // A package without a name gets a fresh one per publish, so two offers of sep become for
    // example sep-1.zip and sep-2.zip, and the new one cannot be confused with the earlier file.
    const std::string file = offer.file.empty() ? offer.id + "-" + std::to_string(++serial) + ".zip" : offer.file;
    Json description = {{"id", offer.id},
                        {"packages", {{offer.platform, {{"file", file},
                                                        {"sha256", unpack::sha256_hex(bytes)},
                                                        {"signature", (offer.signer ? *offer.signer : maker).sign(bytes)}}}}}};
    if (offer.description) offer.description(description);
    if (offer.bytes) offer.bytes(bytes);
    // Routes add up over a test. Publishing an id again replaces its description, while other
    // add-ons stay on offer; the server gets the whole map each time.
    routes["/files/nuvra/plugins/" + offer.id + ".json"] = {{"body", description.dump()}};
    routes["/files/nuvra/plugins/" + file] = {{"file", server.write_file(file, bytes)}, {"type", "application/zip"}};
    server.set_routes(routes);
  }
  // An empty string stands for success, so one comparison checks both the outcome and the exact
  // refusal.
  std::string install(const std::string& id) {
    auto r = install_plugin(app, id, settings);
    return r ? "" : r.error();
  }
  // What the add-ons folder holds, by name.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(plugins)) out.push_back(e.path().filename().string());
    // A directory is read in no particular order, so the names are sorted to allow comparing with
    // a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The installed program run as it would be: what it prints.
  std::string run_program(const std::string& id) {
    // Goes through the same lookup as the program itself, so an installed folder that fails
    // validation shows up as "not installed".
    auto p = installed_plugin(id);
    if (!p) return "not installed";
    // The quotes keep a path with spaces in one piece. Standard error is joined to the output, so
    // a shell complaint, say about a missing execute permission, appears in the failed comparison.
    FILE* out = ::popen(("'" + *p->executable + "' 2>&1").c_str(), "r");
    if (!out) return "no popen";
    char line[64] = {0};
    // Reads the first line only, with its newline, which is why the expected texts end in \n. With
    // no output at all the result is empty.
    std::string text = std::fgets(line, sizeof line, out) ? line : "";
    ::pclose(out);
    return text;
  }
  std::string pack_version(const std::string& id) {
    // Asks through the visual_packs command and not the disk, so a pack counts only if the command
    // lists it.
    Json packs = call("visual_packs").value;
    for (const auto& p : packs)
      if (p["id"] == id) return p["version"];
    return "not listed";
  }
  int changed_events() const { return static_cast<int>(events_named("plugins:changed").size()); }

  testing::FakeCatalogue server;
  sources::CatalogueSettings settings;
  KeyPair maker;
  Json routes = Json::object();
  fs::path plugins;
  int serial = 0;
};

// Follows both kinds of add-on through a first install and an update, then checks how the
// description is read.
TEST_F(CatalogueInstall, InstallsAndUpdatesAProgramAndAPack) {
  publish({.id = "sep", .files = program_files("sep", "1.0")});
  publish({.id = "neon", .files = pack_files("neon", "1.0"), .platform = "any"});
  ASSERT_EQ(install("sep"), "");
  ASSERT_EQ(install("neon"), "");
  EXPECT_EQ(run_program("sep"), "1.0\n");
  EXPECT_EQ(pack_version("neon"), "1.0");
  struct stat st{};
  ASSERT_EQ(::stat((plugins / "sep" / "bin" / "run").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits along with setuid, setgid and
  // sticky, so any of those extra bits would fail the comparison too.
  EXPECT_EQ(st.st_mode & 07777, 0755u) << "the program is made runnable";
  ASSERT_EQ(::stat((plugins / "sep" / "models" / "weights.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u) << "nothing else is";
  // One event for each successful install: two here, and four after both updates.
  EXPECT_EQ(changed_events(), 2);

  publish({.id = "sep", .files = program_files("sep", "2.0")});
  publish({.id = "neon", .files = pack_files("neon", "2.0"), .platform = "any"});
  ASSERT_EQ(install("sep"), "");
  ASSERT_EQ(install("neon"), "");
  EXPECT_EQ(run_program("sep"), "2.0\n");
  EXPECT_EQ(installed_plugin("sep")->manifest.version, "2.0");
  EXPECT_EQ(pack_version("neon"), "2.0");
  EXPECT_EQ(changed_events(), 4);
  // Names starting with .new- or .old- would show here, so the exact list also proves that the
  // updates cleared up after themselves.
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"neon", "sep"}));

  // The description under this system's key wins over "any"; the catalogue's digits in upper case
  // match.
  publish({.id = "sep", .files = program_files("sep", "3.0"), .description = [](Json& d) {
             // This entry names a package that was never published. Picking "any" over the
             // system's own key would therefore fail the install.
             d["packages"]["any"] = {{"file", "missing.zip"}, {"sha256", std::string(64, '0')}, {"signature", "x"}};
             auto& sum = d["packages"][platform_key()]["sha256"];
             std::string upper = sum;
             // The cast to unsigned char is needed because toupper is undefined for negative
             // values other than EOF.
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             sum = upper;
           }});
  ASSERT_EQ(install("sep"), "");
  EXPECT_EQ(run_program("sep"), "3.0\n");
}

// Puts version 1.0 of a program and of a pack in place once, then runs every refusal against that
// same state. Each case must leave it as found, or the cases after it would fail too.
TEST_F(CatalogueInstall, AFailedUpdateLeavesTheInstalledVersion) {
  publish({.id = "sep", .files = program_files("sep", "1.0")});
  publish({.id = "neon", .files = pack_files("neon", "1.0"), .platform = "any"});
  ASSERT_EQ(install("sep"), "");
  ASSERT_EQ(install("neon"), "");
  const KeyPair stranger;
  const std::string sig_fails = "podpis dodatku się nie zgadza — instalacja odrzucona";
  const std::string key = platform_key();
  // Narrows a change to the entry under this system's key, so a case can edit the checksum or
  // signature without knowing the layout around it.
  auto package_entry = [key](std::function<void(Json&)> change) {
    return [key, change](Json& d) { change(d["packages"][key]); };
  };
  struct Case {
    const char* what;
    Offer offer;
    std::string error;
    // Tells the two stages of refusal apart. False means that the description alone was enough to
    // refuse and the package was never asked for.
    bool package_fetched = true;
  };
  // Where a case leaves `description` and `bytes` alone, checksum and signature fit the package,
  // so the refusal has to come from its content or signer. The "one byte changed" row is only a
  // placeholder with an empty error; the loop below fills it in. Hooks made with package_entry
  // work on this system's key, so they suit offers that keep the default platform.
  const std::vector<Case> cases = {
      {"signed by another key", {.id = "sep", .files = program_files("sep", "2.0"), .signer = &stranger}, sig_fails},
      {"one byte changed after signing, checksum of the changed bytes",
       {.id = "sep", .files = program_files("sep", "2.0"), .description = {}, .bytes = {}}, ""},
      {"checksum mismatch",
       {.id = "sep", .files = program_files("sep", "2.0"),
        .description = package_entry([](Json& p) { p["sha256"] = std::string(64, 'a'); })},
       "suma kontrolna pobranego dodatku się nie zgadza"},
      {"truncated signature",
       {.id = "sep", .files = program_files("sep", "2.0"),
        .description = package_entry([](Json& p) { p["signature"] = p["signature"].get<std::string>().substr(0, 84); })},
       "dodatek nie ma prawidłowego podpisu"},
      {"another add-on in the package", {.id = "sep", .files = program_files("other", "2.0")},
       "paczka zawiera inny dodatek, niż zamówiono"},
      {"another api", {.id = "sep", .files = program_files("sep", "2.0", {{"api", 2}})},
       "dodatek „Program sep” 2.0 wymaga innej wersji Nuvra — zaktualizuj program albo dodatek"},
      {"another platform", {.id = "sep", .files = program_files("sep", "2.0", {{"platform", "windows-x86_64"}})},
       "dodatek zbudowano dla windows-x86_64, a ten komputer to " + key},
      {"a program for any system", {.id = "sep", .files = program_files("sep", "2.0", {{"platform", "any"}})},
       "dodatek zbudowano dla any, a ten komputer to " + key},
      {"a program path outside the folder", {.id = "sep", .files = program_files("sep", "2.0", {{"executable", "../run"}})},
       "nieprawidłowa ścieżka pliku wykonywalnego dodatku"},
      {"the program missing", {.id = "sep", .files = program_files("sep", "2.0", {{"executable", "bin/none"}})},
       "w paczce brakuje pliku wykonywalnego dodatku"},
      {"an entry climbing out", {.id = "sep", .files = [] { auto f = program_files("sep", "2.0"); f.push_back({.name = "..\\..\\evil", .data = "x"}); return f; }()},
       "paczka dodatku zawiera niebezpieczną ścieżkę"},
      {"a link entry", {.id = "sep", .files = [] { auto f = program_files("sep", "2.0"); f.push_back({.name = "lib", .data = "/etc", .unix_mode = 0120777}); return f; }()},
       "paczka dodatku zawiera dowiązanie"},
      {"no plugin.json", {.id = "sep", .files = {{.name = "readme", .data = "x"}}}, "paczka nie zawiera plugin.json"},
      {"an empty archive", {.id = "sep", .files = {}, .file = {}, .platform = platform_key(), .description = {}, .bytes = {}, .signer = nullptr, .raw = std::string("PK\x05\x06", 4) + std::string(18, '\0')},
       "paczka nie zawiera plugin.json"},
      {"another id in the description",
       {.id = "sep", .files = program_files("sep", "2.0"), .description = [](Json& d) { d["id"] = "other"; }},
       "katalog na stronie opisuje inny dodatek", false},
      {"only for another system", {.id = "sep", .files = program_files("sep", "2.0"), .platform = "windows-x86_64"},
       "dodatek nie jest jeszcze dostępny dla " + key, false},
      {"a bad package name", {.id = "sep", .files = program_files("sep", "2.0"), .file = "pkg.ZIP"},
       "nieprawidłowa nazwa paczki w katalogu", false},
      {"a checksum of 63 digits",
       {.id = "sep", .files = program_files("sep", "2.0"),
        .description = package_entry([](Json& p) { p["sha256"] = p["sha256"].get<std::string>().substr(1); })},
       "nieprawidłowa suma kontrolna w katalogu", false},
      {"a checksum with a trailing space",
       {.id = "sep", .files = program_files("sep", "2.0"),
        .description = package_entry([](Json& p) { p["sha256"] = p["sha256"].get<std::string>() + " "; })},
       "nieprawidłowa suma kontrolna w katalogu", false},
      {"a description without signature",
       {.id = "sep", .files = program_files("sep", "2.0"), .description = package_entry([](Json& p) { p.erase("signature"); })},
       "nieprawidłowy katalog dodatku: missing field `signature` in package `" + key + "`", false},
      {"a pack signed by another key", {.id = "neon", .files = pack_files("neon", "2.0"), .platform = "any", .signer = &stranger},
       sig_fails},
      {"a pack for one system only",
       {.id = "neon", .files = [] { auto f = pack_files("neon", "2.0"); f[0].data = Json{{"id", "neon"}, {"name", "n"}, {"version", "2.0"}, {"api", 1}, {"platform", "linux-x86_64"}, {"kind", "visuals"}}.dump(); return f; }(),
        .platform = "any"},
       "pakiet wizualizacji musi pasować do każdego systemu"},
  };
  // Taken by copy, because the placeholder row is filled in here and the table is const.
  for (auto c : cases) {
    if (std::string(c.what).starts_with("one byte changed")) {
      // Signed as built, then one byte of the package changed and the description's checksum
      // made to fit the changed bytes: only the signature can tell.
      std::string original = make_zip(c.offer.files);
      std::string changed = original;
      // Flipping one bit always gives a different byte, and the length stays the same. The middle
      // of the archive is hit, not its first bytes.
      changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x20);
      const std::string sig = maker.sign(original);
      // publish signs and sums an archive of no files first; the description hook then overwrites
      // both values, and this hook swaps in the changed bytes last. The server ends up offering
      // changed bytes with a fitting checksum and the signature of the original.
      c.offer.bytes = [changed](std::string& b) { b = changed; };
      c.offer.description = [changed, sig, key](Json& d) {
        d["packages"][key]["sha256"] = unpack::sha256_hex(changed);
        d["packages"][key]["signature"] = sig;
      };
      c.offer.files = {};  // the bytes are replaced anyway
      c.error = sig_fails;
    }
    publish(c.offer);
    (void)server.take_requests();
    // Counted afresh for each case, since the two installs at the top have already sent events.
    const int before = changed_events();
    EXPECT_EQ(install(c.offer.id), c.error) << c.what;
    const auto asked = server.take_requests();
    // The request list was emptied just before the install, so this counts that install alone: two
    // for the description and the package, one if it stopped at the description.
    EXPECT_EQ(asked.size(), c.package_fetched ? 2u : 1u) << c.what;
    EXPECT_EQ(run_program("sep"), "1.0\n") << c.what;
    EXPECT_EQ(pack_version("neon"), "1.0") << c.what;
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"neon", "sep"})) << c.what << ": nothing half-written";
    EXPECT_EQ(changed_events(), before) << c.what;
  }

  // Not in the catalogue at all, and a description over 64 KiB, neither of which is read further.
  routes.erase("/files/nuvra/plugins/sep.json");
  // The route was removed from the test's own map only; the server answers 404 once it has been
  // given the map again.
  server.set_routes(routes);
  EXPECT_EQ(install("sep"), "nie mogę pobrać dodatku: serwer odpowiedział błędem 404");
  // (64 << 10) + 1 is 65537 bytes, one over the limit, and the size is the reason given.
  routes["/files/nuvra/plugins/sep.json"] = {{"fill", " "}, {"size", (64 << 10) + 1}};
  server.set_routes(routes);
  EXPECT_EQ(install("sep"), "plik dodatku jest za duży");
  // Exactly 65536 bytes pass the size check. They are all spaces, so the refusal now comes from
  // reading them as JSON, which shows that the limit itself is allowed.
  routes["/files/nuvra/plugins/sep.json"] = {{"fill", " "}, {"size", 64 << 10}};
  server.set_routes(routes);
  // rfind with position 0 tests for a prefix; the parser's own wording after it is left open.
  EXPECT_EQ(install("sep").rfind("nieprawidłowy katalog dodatku: ", 0), 0u) << "64 KiB is read";
  EXPECT_EQ(run_program("sep"), "1.0\n");
}

// An update must wait until the program is idle: it is refused while the run guard lives and goes
// through once the guard is gone.
TEST_F(CatalogueInstall, ARunningProgramIsNotReplaced) {
  publish({.id = "sep", .files = program_files("sep", "1.0")});
  ASSERT_EQ(install("sep"), "");
  publish({.id = "sep", .files = program_files("sep", "2.0")});
  {
    // Marks sep as running until the end of this block. No process is started; holding the object
    // is enough.
    auto running = app.state<Plugins>().run("sep");
    EXPECT_EQ(install("sep"), "nie mogę podmienić dodatku (może właśnie pracuje?): program dodatku właśnie pracuje");
    EXPECT_EQ(run_program("sep"), "1.0\n");
    // The refusal comes with the swap, so the new copy must have been cleared away again.
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"sep"}));
  }
  // The offer is still the same 2.0 package, so the refusal before left nothing that blocks a
  // second try.
  EXPECT_EQ(install("sep"), "");
  EXPECT_EQ(run_program("sep"), "2.0\n");
}

// Kills a real process in the middle of an update, because a simulated failure would still run the
// cleanup code that a kill skips. The installed 1.0 has to survive, and the leftover has to go at
// the next cleaning.
TEST_F(CatalogueInstall, KilledDuringInstallTheNextStartClearsTheRest) {
  publish({.id = "big", .files = program_files("big", "1.0")});
  ASSERT_EQ(install("big"), "");
  // Large enough that unpacking and flushing take a while, small enough for the limits.
  auto files = program_files("big", "2.0");
  // 48 files of 1 MiB each, every one filled with a single repeated byte: 48 MiB to write out.
  for (int i = 0; i < 48; ++i) files.push_back({.name = "data/" + std::to_string(i), .data = std::string(1u << 20, static_cast<char>(i))});
  publish({.id = "big", .files = files});

  bool caught = false;
  for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child works on its own copy of the fixture but on the same folders. It leaves through
      // _exit, which skips destructors and exit handlers; those belong to the parent and would
      // otherwise run twice.
      auto r = install_plugin(app, "big", settings);
      ::_exit(r ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The parent watches the disk for a .new- folder that already holds plugin.json. That is the
    // sign that unpacking has begun, so the kill lands inside the install and not before it.
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code ec;
      bool writing = false;
      for (const auto& e : fs::directory_iterator(plugins, ec))
        if (e.path().filename().string().starts_with(".new-") && fs::exists(e.path() / "plugin.json", ec)) writing = true;
      if (writing) {
        ::kill(child, SIGKILL);
        caught = true;
        break;
      }
      // With WNOHANG waitpid returns 0 while the child is running. If it returns the child's id,
      // the child is already reaped, and the waitpid after the loop fails at once instead of
      // blocking.
      if (::waitpid(child, nullptr, WNOHANG) == child) break;  // finished first: try again
      std::this_thread::yield();
    }
    ::waitpid(child, nullptr, 0);
    if (!caught) {
      ASSERT_EQ(install("big"), "") << "reset for the next attempt";
    }
  }
  // Without a kill in the middle the checks below would prove nothing, so the test fails here and
  // does not pass by luck.
  ASSERT_TRUE(caught) << "the install always ended before it could be killed";
  bool leftover = false;
  for (const auto& name : folder_names()) leftover = leftover || name.starts_with(".");
  EXPECT_TRUE(leftover) << "the killed install left its folder";
  EXPECT_EQ(run_program("big"), "1.0\n") << "the installed copy was never touched";

  // Called directly in place of a new start; the CatalogueLinks test covers the call made by the
  // install file.
  clean_install_leftovers();
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"big"}));
  EXPECT_EQ(run_program("big"), "1.0\n");
}

// Lays out by hand the states that a swap can be cut off in, and cleans them in one go. The rule
// shown: .new- folders go, and an .old- folder goes back under its id only if nothing stands
// there.
TEST_F(CatalogueInstall, LeftoversOfAnUnfinishedSwap) {
  using testing::write_text;
  testing::make_program(plugins / "kept", testing::program_manifest("kept"));
  // A half-unpacked copy beside a good one: it is dropped, and kept stays as it is.
  write_text(plugins / ".new-kept-0a1b2c3d" / "bin" / "run", "half");
  // Moved aside, and the new copy never arrived: it goes back.
  testing::make_program(plugins / ".old-back-12345678", testing::program_manifest("back"));
  // Moved aside after the new copy arrived: it goes.
  testing::make_program(plugins / "both", testing::program_manifest("both", "2.0"));
  // The two copies carry different versions, so the check for 2.0 below proves that the old one
  // was not moved over the new.
  testing::make_program(plugins / ".old-both-87654321", testing::program_manifest("both", "1.0"));
  // "Bad" has a capital letter and the next name has no id at all, so neither can be put back as
  // an add-on; both are deleted.
  write_text(plugins / ".old-Bad-00000000" / "x", "x");
  write_text(plugins / ".old-" / "x", "x");
  clean_install_leftovers();
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"back", "both", "kept"}));
  EXPECT_TRUE(installed_plugin("back"));
  EXPECT_EQ(installed_plugin("both")->manifest.version, "2.0");
}

// One batch mixes good and bad links. A refusal is logged and the links after it are still
// handled, in the order given.
TEST_F(CatalogueInstall, LinksOfABatchReachTheInstaller) {
  publish({.id = "sep", .files = program_files("sep", "1.0")});
  publish({.id = "neon", .files = pack_files("neon", "1.0"), .platform = "any"});
  // A null signer means the maker's key, so this offer starts out valid; its signature is replaced
  // just below.
  publish({.id = "forged", .files = pack_files("forged", "1.0"), .platform = "any", .signer = nullptr});
  routes["/files/nuvra/plugins/forged.json"]["body"] = [&] {
    Json d = Json::parse(routes["/files/nuvra/plugins/forged.json"]["body"].get<std::string>());
    // A real signature, but from a fresh key pair and over other text. The file and checksum still
    // fit, so the signature alone is wrong.
    d["packages"]["any"]["signature"] = KeyPair().sign("something else");
    return d.dump();
  }();
  server.set_routes(routes);
  capture_log(log::Level::Info);
  std::vector<std::string> told;
  // "Bad" fails on its name and "forged" on its signature. The callback runs for successful
  // installs only, which leaves sep and neon.
  install_plugins_from_links(app,
                             {"nuvra://plugin/install?id=sep", "nuvra://plugin/install?id=Bad",
                              "nuvra://plugin/install?id=forged", "nuvra://plugin/install?id=neon"},
                             [&](App&, const InstalledPlugin& p) { told.push_back(p.manifest.id); });
  EXPECT_EQ(told, (std::vector<std::string>{"sep", "neon"}));
  auto installed = events_named("plugins:installed");
  // An assertion and not an expectation, because the next lines index both elements.
  ASSERT_EQ(installed.size(), 2u);
  EXPECT_EQ(Json::parse(installed[0].payload), (Json{{"id", "sep"}, {"name", "Program sep"}}));
  EXPECT_EQ(Json::parse(installed[1].payload), (Json{{"id", "neon"}, {"name", "Pack neon"}}));
  const std::string logged = log::captured();
  EXPECT_NE(logged.find("zainstalowano dodatek ze strony: Program sep 1.0 (sep)"), std::string::npos) << logged;
  EXPECT_NE(logged.find("odrzucono instalację dodatku ze strony: nieprawidłowa nazwa dodatku"), std::string::npos);
  EXPECT_NE(logged.find("odrzucono instalację dodatku ze strony: podpis dodatku się nie zgadza — instalacja odrzucona"),
            std::string::npos);
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"neon", "sep"}));
}

// The same fixture, with the feature joined through its install file, so the port and the start-up
// cleaning come from the real wiring.
class CatalogueLinks : public CatalogueInstall {
 protected:
  void SetUp() override { prepare(true); }
};

// The port through which the deep-link dispatcher hands add-on links to the installer's thread;
// the install file clears what a killed install left before anything else.
TEST_F(CatalogueLinks, TheInstallFileWiresTheLinksAndClearsLeftovers) {
  EXPECT_FALSE(fs::exists(plugins / ".new-sep-00000001"));
  publish({.id = "sep", .files = program_files("sep", "1.0")});
  // The install goes on in another thread after this call returns, so the test polls for the event
  // that ends it.
  app.port<PluginLinks>().spawn_installer(app, {"nuvra://plugin/install?id=sep"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (events_named("plugins:installed").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Also reached when the deadline has passed, in which case it fails with 0 events.
  ASSERT_EQ(events_named("plugins:installed").size(), 1u);
  EXPECT_EQ(run_program("sep"), "1.0\n");
}

}  // namespace
}  // namespace nuvra::plugins
