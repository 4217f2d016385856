#pragma once
// What the windows read at start (`settings_snapshot`) and what `settings:restored` carries.
#include <cstdint>
#include <string>

#include "common/json.h"

namespace nuvra {

class App;
class Settings;

struct SettingsSnapshot {
  bool countdown = false;
  bool shuffle = false;
  bool repeat = false;
  std::uint8_t visual = 0;
  bool peaks = true;
  bool echo = true;
  std::uint8_t falloff = 1;
  std::uint8_t grip = 100;
  bool round = false;
  std::string lang = "pl";
};

// Each value read once, one after another, without a lock.
SettingsSnapshot take_snapshot(const Settings& s);
// The ten keys in the order countdown, shuffle, repeat, visual, peaks, echo, falloff, grip, round,
// lang.
Json to_json(const SettingsSnapshot& s);

// Broadcasts the current snapshot as `settings:restored`, whether or not the restore has run.
void emit_settings_restored(App& app);

// The page-load hook: every load of the main window's page sends the snapshot again.
void on_page_load(App& app, const std::string& label);

}  // namespace nuvra
