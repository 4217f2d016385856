/*
 * Fills the start-up record with the identifier, the main window's settings and the asset table;
 * the remaining fields keep the defaults from their declarations.
 */
#include "appconfig/app_context.h"

#include "platform/paths.h"

namespace nuvra::appconfig {

AppContext build_app_context(const assets::AssetTable& table) {
  AppContext c;
  c.identifier = paths::kIdentifier;
  auto& w = c.main_window;
  w.label = "main";
  w.page = "index.html";
  w.title = "Nuvra";
  w.width = 440;
  w.height = 195;
  w.resizable = true;
  w.maximizable = false;
  w.decorations = false;
  w.transparent = false;
  w.visible = true;
  w.focus = true;
  w.file_drop = true;
  // Only the address is stored, so the table must outlive the record.
  c.assets = &table;
  return c;
}

}  // namespace nuvra::appconfig
