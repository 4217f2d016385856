/*
 * Pins the permission table and the gate that answers whether a window may run an operation. The
 * first test counts operations and their grants, so an added or lost entry shows even if no window
 * uses it. The second asks the gate about each known window label, with operations it must allow
 * and refuse, and then about unknown labels.
 */
#include <gtest/gtest.h>

#include "appconfig/permissions.h"

using namespace nuvra::appconfig;

TEST(GrantTable, Has101OperationsWithTheirGrantCounts) {
  const auto& t = grant_table();
  EXPECT_EQ(t.size(), 101u);
  // Asks count first because at() throws for a missing key; a lost operation then reads as 0
  // grants and fails its own line only.
  auto grants = [&](const std::string& op) { return t.count(op) ? t.at(op).size() : 0u; };
  EXPECT_EQ(grants("plugin:app|version"), 2u);
  EXPECT_EQ(grants("plugin:menu|append"), 3u);
  EXPECT_EQ(grants("plugin:menu|items"), 2u);
  EXPECT_EQ(grants("plugin:window|outer_position"), 2u);
  EXPECT_EQ(grants("plugin:window|is_fullscreen"), 2u);
  EXPECT_EQ(grants("plugin:window|start_dragging"), 1u);
  int window_ops = 0;
  // rfind with start position 0 can match only at the beginning, which makes it a prefix test.
  for (const auto& [op, g] : t)
    if (op.rfind("plugin:window|", 0) == 0) ++window_ops;
  EXPECT_EQ(window_ops, 35);
}

TEST(Gate, EachWindowGetsExactlyItsGrants) {
  const std::vector<std::string> allowed = {
      "plugin:window|start_dragging", "plugin:window|set_position", "plugin:window|outer_position",
      "plugin:window|outer_size",     "plugin:window|minimize",     "plugin:window|close",
      "plugin:window|hide",           "plugin:window|toggle_maximize", "plugin:window|set_fullscreen",
      "plugin:dialog|open",           "plugin:log|log",             "plugin:app|version",
      "plugin:event|emit",            "plugin:menu|popup"};
  // Related operations are granted separately: hide is allowed but show is not, and dialog open
  // but not save. A name without its plugin prefix, or an empty one, is refused as well.
  const std::vector<std::string> refused = {
      "plugin:window|create",     "plugin:window|show",       "plugin:window|set_focus",
      "plugin:window|set_size",   "plugin:window|unminimize", "plugin:window|set_effects",
      "plugin:webview|create_webview", "plugin:dialog|save",  "plugin:dialog|message",
      "plugin:deep-link|get_current",  "plugin:window|destroy", "start_dragging", ""};
  for (const auto& label : window_labels()) {
    for (const auto& op : allowed) EXPECT_TRUE(operation_allowed(label, op)) << label << " " << op;
    for (const auto& op : refused) EXPECT_FALSE(operation_allowed(label, op)) << label << " " << op;
  }
  // The operation used here is allowed for all known labels, so a refusal can come only from the
  // label.
  for (const std::string label : {"youtube-page", "Main", "stranger", ""})
    EXPECT_FALSE(operation_allowed(label, "plugin:window|start_dragging")) << label;
}
