/*
 * Gives each test its own data folder, App and Skins object, and the helpers to put skins on disk,
 * run commands and read the results. The constructor points XDG_DATA_HOME at the temporary home
 * before it makes the Skins object, then registers the commands in the table that call searches.
 * Results come back as answers, as events held by the fake framework and as a count of save
 * requests.
 */
#pragma once
// The skins feature over a temporary roaming data folder: the App with the Skins object, the
// skin commands, the captured log and the events the fake framework saw.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/core/app.h"
#include "app/core/command.h"
#include "fixtures.h"
#include "platform/fake/fake_framework.h"
#include "platform/log.h"
#include "skins/commands.h"
#include "skins/skins.h"

namespace nuvra::skins {
namespace fs = std::filesystem;

inline std::string b64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts the terminating NUL, which is dropped here: 3 bytes give a buffer of
  // 5, of which 4 are text.
  out.pop_back();
  return out;
}

class SkinsOnDisk : public ::testing::Test {
 protected:
  SkinsOnDisk() : app(fw) {
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    skins_dir = home.path() / "app.nuvra.player" / "skins";
    fs::create_directories(skins_dir);
    skins = std::make_shared<Skins>();
    app.manage(skins);
    app.provide(SaveRequests{[this] { ++saves; }});
    register_skins_commands(table);
    log::capture(true);
    log::captured();
  }
  ~SkinsOnDisk() override { log::capture(false); }

  void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void skin(const std::string& folder, const std::string& json) { write(skins_dir / folder / "skin.json", json); }

  Answer call(const std::string& name, Json args = Json::object()) {
    const Handler* h = table.find(name);
    // EXPECT does not leave the function, so the missing handler is also answered with a failure
    // below.
    EXPECT_NE(h, nullptr) << name;
    if (!h) return Answer::failure("no handler");
    Call c(app, name, "options", std::move(args));
    return (*h)(c);
  }
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& e : call("skin_list").value) out.push_back(e["id"]);
    return out;
  }
  std::vector<Json> changes() const {
    std::vector<Json> out;
    for (const auto& e : fw.emitted())
      if (e.event == "skin:changed") out.push_back(Json::parse(e.payload));
    return out;
  }

  fixtures::TempDir home;
  fixtures::TempDir outside;
  fs::path skins_dir;
  // Declared before app, which is constructed with it.
  platform::FakeFramework fw;
  App app;
  std::shared_ptr<Skins> skins;
  CommandTable table;
  int saves = 0;
};

}  // namespace nuvra::skins
