/*
 * Drives the page-to-backend operations against a fake framework with two windows. Each request
 * names a calling window, an operation and JSON arguments, and the tests check the JSON text of
 * the answer together with the state, dialogs, menus and events the fake recorded. Hooks installed
 * by the fixture collect close requests and page events, so a test can tell what reached the
 * backend from what was delivered to a window.
 */
#include "platform/page_operations.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake/fake_framework.h"
#include "platform/log.h"

using namespace nuvra::platform;

namespace {

// Counts the callbacks besides keeping the last one, so a missing answer (0) and a doubled one (2)
// both show.
struct Answer {
  int calls = 0;
  bool ok = false;
  std::string json;
};

// The main window and a hidden playlist, monitors, and a gate that refuses "plugin:menu|popup" to
// every window but main and everything to the window "foreign".
class PageOperations : public ::testing::Test {
 protected:
  PageOperations() {
    site.version = "1.1.0";
    // The caller's label is checked first, so "foreign" is refused even for operations open to
    // every other window.
    site.gate = [](const std::string& label, const std::string& op) {
      if (label == "foreign") return false;
      return op != "plugin:menu|popup" || label == "main";
    };
    // The work area is 40 pixels shorter than the monitor, so an answer that mixed up the two
    // rectangles would not match.
    fw.set_monitors({Monitor{"A", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}});
    WindowConfig main;
    main.label = "main";
    main.title = "Nuvra";
    main.width = 440;
    main.height = 195;
    main.x = 10;
    main.y = 20;
    fw.create_window(main);
    // The copy takes over size and position; only the label, title and visibility differ.
    WindowConfig list = main;
    list.label = "playlist";
    list.title = "Lista";
    list.visible = false;
    fw.create_window(list);
    fw.on_window_event = [this](const WindowEvent& e) {
      if (e.kind == WindowEventKind::CloseRequested) closes.push_back(e.label);
    };
    fw.on_page_event = [this](const std::string& from, const std::string& event, const std::string&) {
      page_events.push_back(from + ">" + event);
    };
  }

  // The callback writes to a local by reference and the result is returned straight away, so this
  // works only for operations that answer before answer_page_operation returns. One that answered
  // later would leave calls at 0 and write to a dead object.
  Answer ask(const std::string& caller, const std::string& op, const std::string& args = "{}") {
    Answer a;
    answer_page_operation(fw, site, caller, op, args, [&a](bool ok, const std::string& json) {
      ++a.calls;
      a.ok = ok;
      a.json = json;
    });
    return a;
  }

  FakeFramework fw;
  PageSite site;
  std::vector<std::string> closes, page_events;
};

}  // namespace

TEST_F(PageOperations, EachOperationAnswersOnceWithItsValue) {
  struct Case {
    const char* caller;
    const char* op;
    const char* args;
    bool ok;
    const char* answer;
  };
  // The rows share one fixture and run in order, so later rows see what earlier ones changed: the
  // position is read as 10,20 before set_position moves the window, and the playlist is hidden
  // only after the queries. Answers are compared as text, so object keys must come in alphabetical
  // order and strings keep their JSON quotes; errors are JSON strings too.
  const Case cases[] = {
      // grants
      {"foreign", "plugin:app|version", "{}", false, R"("operacja niedozwolona: plugin:app|version")"},
      {"playlist", "plugin:menu|popup", "{}", false, R"("operacja niedozwolona: plugin:menu|popup")"},
      // the application
      {"main", "plugin:app|version", "{}", true, R"("1.1.0")"},
      {"main", "plugin:app|name", "{}", true, R"("Nuvra")"},
      // window queries, of the caller or of the window the arguments name
      {"main", "plugin:window|get_all_windows", "{}", true, R"(["main","playlist"])"},
      {"main", "plugin:window|outer_position", "{}", true, R"({"x":10,"y":20})"},
      {"main", "plugin:window|inner_size", "{}", true, R"({"height":195,"width":440})"},
      {"main", "plugin:window|is_visible", "{}", true, "true"},
      {"main", "plugin:window|is_visible", R"({"label":"playlist"})", true, "false"},
      {"main", "plugin:window|is_focused", "{}", true, "false"},
      {"main", "plugin:window|is_resizable", "{}", true, "true"},
      {"main", "plugin:window|scale_factor", "{}", true, "1.0"},
      {"main", "plugin:window|title", R"({"label":"playlist"})", true, R"("Lista")"},
      {"main", "plugin:window|primary_monitor", "{}", true,
       R"({"height":1080,"name":"A","scale":1.0,"width":1920,"work":{"height":1040,"width":1920,"x":0,"y":0},"x":0,"y":0})"},
      {"main", "plugin:window|minimize", R"({"label":"nowhere"})", false, R"("nie ma okna nowhere")"},
      {"main", "plugin:window|fly", "{}", false, R"("nieobsługiwana operacja: plugin:window|fly")"},
      {"main", "plugin:window|set_position", R"({"x":"far"})", false,
       R"("nieprawidłowe argumenty operacji: plugin:window|set_position")"},
      // window actions answer null
      {"main", "plugin:window|set_position", R"({"x":300,"y":40})", true, "null"},
      {"main", "plugin:window|hide", R"({"label":"playlist"})", true, "null"},
      {"main", "plugin:window|start_dragging", R"({"x":5,"y":6})", true, "null"},
      // the rest
      {"main", "plugin:event|emit", R"({"event":"x","payload":{"a":1}})", true, "null"},
      {"main", "plugin:log|log", R"({"level":4,"message":"uwaga"})", true, "null"},
      {"main", "plugin:dialog|open", R"({"title":"Pliki","multiple":true})", true, "null"},
      {"main", "plugin:menu|popup", R"({"items":[{"text":"A"}]})", true, "null"},
      {"main", "plugin:shell|open", "{}", false, R"("nieobsługiwana operacja: plugin:shell|open")"},
  };
  for (const auto& c : cases) {
    Answer a = ask(c.caller, c.op, c.args);
    EXPECT_EQ(a.calls, 1) << c.op << " " << c.args;
    EXPECT_EQ(a.ok, c.ok) << c.op << " " << c.args;
    EXPECT_EQ(a.json, c.answer) << c.op << " " << c.args;
  }
  // An answer of null says nothing about the effect, so the windows themselves are checked: x went
  // from 10 to 300, and the later start_dragging with x 5 left it there.
  EXPECT_EQ(fw.window("main")->x, 300);
  EXPECT_FALSE(fw.window("playlist")->visible);
}

TEST_F(PageOperations, ActionsReachTheFrameworkAndItsHooks) {
  // Without the drag the same query answers false, as the table in the previous test shows.
  fw.set_dragged("main", true);
  EXPECT_EQ(ask("main", "plugin:window|is_focused").json, "true");  // a dragged window has the focus

  ASSERT_TRUE(ask("main", "plugin:window|close", R"({"label":"playlist"})").ok);
  // The recorded label is the window named in the arguments, not the caller.
  EXPECT_EQ(closes, std::vector<std::string>{"playlist"});  // the backend's close handling first

  // Starts from an empty record, so the count below covers just the next three requests.
  fw.clear_emitted();
  ask("playlist", "plugin:event|emit", R"({"event":"a","payload":[1]})");
  ask("playlist", "plugin:event|emit_to", R"({"target":"main","event":"b"})");
  ask("playlist", "plugin:event|emit_to", R"({"target":"gone","event":"c"})");
  auto sent = fw.emitted();
  ASSERT_EQ(sent.size(), 2u);  // no page for "gone"
  // A plain emit has an empty target, while emit_to carries the label of its window.
  EXPECT_EQ(sent[0].target, "");
  EXPECT_EQ(sent[0].payload, "[1]");
  EXPECT_EQ(sent[0].source, "playlist");
  EXPECT_EQ(sent[1].target, "main");
  // The request had no payload, which arrives as JSON null.
  EXPECT_EQ(sent[1].payload, "null");
  // The backend hears every page event, delivered or not.
  EXPECT_EQ(page_events, (std::vector<std::string>{"playlist>a", "playlist>b", "playlist>c"}));

  // Set before the request, because the fake gives this answer while the operation runs; with none
  // set, the previous test gets null from the same dialog.
  fw.set_dialog_answer(std::vector<std::string>{"/a.mp3", "/b.mp3"});
  Answer chosen = ask("main", "plugin:dialog|open",
                      R"({"title":"Dodaj","directory":false,"multiple":true,
                          "filters":[{"name":"Muzyka","extensions":["mp3","flac",3]}]})");
  EXPECT_EQ(chosen.json, R"(["/a.mp3","/b.mp3"])");
  auto dialog = fw.dialogs().back();
  EXPECT_EQ(dialog.title, "Dodaj");
  // The arguments name no window, so the dialog belongs to the caller.
  EXPECT_EQ(dialog.parent_label, "main");
  EXPECT_TRUE(dialog.multiple);
  ASSERT_EQ(dialog.filters.size(), 1u);
  // The number 3 among the extensions is skipped, and the strings around it keep their order.
  EXPECT_EQ(dialog.filters[0].extensions, (std::vector<std::string>{"mp3", "flac"}));

  fw.set_menu_answer("7");
  Answer picked = ask("main", "plugin:menu|popup",
                      R"({"x":3,"y":4,"items":[{"text":"Jeden","id":7,"checked":true},{"separator":true},
                          {"text":"Więcej","items":[{"text":"Dwa","enabled":false}]}]})");
  EXPECT_EQ(picked.json, R"("7")");
  auto menu = fw.menus().back();
  // Three top-level entries: the item, the separator and the submenu, whose own item is nested
  // under it and not counted here.
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].id, "7");  // a number id comes back as its text
  EXPECT_EQ(menu[0].checked, true);
  EXPECT_TRUE(menu[1].separator);
  ASSERT_EQ(menu[2].items.size(), 1u);
  EXPECT_EQ(menu[2].items[0].id, "Dwa");  // no id: the text
  EXPECT_FALSE(menu[2].items[0].enabled);
}

TEST_F(PageOperations, PageLogLevelsMapToOurs) {
  // Page levels 3 and 1 are logged as INFO, which a filter at Warn would hold back.
  nuvra::log::set_filter(nuvra::log::Level::Info);
  nuvra::log::capture(true);
  (void)nuvra::log::captured();
  struct Case {
    int level;
    const char* tag;
  };
  // Levels 5 and 6 both give ERROR, 4 gives WARN, and 3 and 1 both give INFO.
  for (const auto& c : {Case{5, "[ERROR]"}, Case{6, "[ERROR]"}, Case{4, "[WARN]"}, Case{3, "[INFO]"}, Case{1, "[INFO]"}}) {
    ask("playlist", "plugin:log|log",
        R"({"level":)" + std::to_string(c.level) + R"(,"message":"m","location":"app.ts:3"})");
    const std::string line = nuvra::log::captured();
    // The expected text ties the calling window, the mapped level, the location and the message
    // together in that order.
    EXPECT_NE(line.find("[webview:playlist]" + std::string(c.tag) + " app.ts:3: m"), std::string::npos)
        << c.level << ": " << line;
  }
  // Filter and capture are set through free functions and outlive the fixture, so they are put
  // back for the tests that follow. The loop uses EXPECT, not ASSERT, so a mismatch still gets
  // here.
  nuvra::log::capture(false);
  nuvra::log::set_filter(nuvra::log::Level::Warn);
}
