#pragma once
// The command surface: one CommandCall per page request, the typed filling of its parameters, and
// the one answer it gets. Each feature registers its handlers in its own commands.cpp through
// `register_<feature>_commands(CommandTable&)`; the dispatcher only matches names and runs each
// handler in the mode the command table fixes.
//
//   table.add("playlist_select", [](Call& c) -> Answer {
//     auto index = c.arg<std::uint64_t>("index");   // parameters in order: stop at the first
//     if (!index) return index.take_error();        // that cannot be filled
//     auto pl = c.shared<Playlist>("playlist");
//     if (!pl) return pl.take_error();
//     return to_json(select(c.app, **pl, *index));   // a Json value, or fail("…")
//   });
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/core/app.h"
#include "app/core/decode.h"
#include "common/json.h"
#include "common/result.h"

namespace nuvra {

enum class RunMode { Sync, Task, Pool };

// The outcome of a command: a JSON value (null for none) or a Polish error text.
struct Answer {
  bool ok = true;
  Json value;
  std::string error;

  Answer() = default;                       // null
  Answer(Json v) : value(std::move(v)) {}   // NOLINT: implicit on purpose
  // Any value that converts to JSON (bool, numbers, strings, records with to_json).
  template <class T>
    requires(std::is_constructible_v<Json, T> && !std::is_same_v<std::decay_t<T>, Json> &&
             !std::is_same_v<std::decay_t<T>, Error> && !std::is_same_v<std::decay_t<T>, Answer>)
  Answer(T&& v) : value(Json(std::forward<T>(v))) {}  // NOLINT
  Answer(Error e) : ok(false), error(std::move(e.message)) {}
  static Answer failure(std::string text) { return Answer(Error{std::move(text)}); }
};

// The framework's texts for argument failures; they name the command and the key.
std::string text_missing_key(std::string_view command, std::string_view key);
std::string text_invalid_argument(std::string_view command, std::string_view key,
                                  std::string_view reason);
std::string text_raw_body(std::string_view command, std::string_view key);
std::string text_not_registered(std::string_view command, std::string_view key);
std::string text_not_found(std::string_view command);

// One call as the framework hands it over.
class Call {
 public:
  Call(App& app, std::string command, std::string window_label, Json args, bool raw_body = false)
      : app(app), command(std::move(command)), window_label(std::move(window_label)),
        args_(std::move(args)), raw_body_(raw_body) {}

  App& app;
  const std::string command;
  const std::string window_label;

  const Json& args() const { return args_; }

  // A required JSON argument.
  template <class T>
  Result<T> arg(std::string_view key) const {
    if (raw_body_) return fail(text_raw_body(command, key));
    const Json* v = find(key);
    if (!v) return fail(text_missing_key(command, key));
    auto r = JsonDecode<T>::decode(*v);
    if (!r) return fail(text_invalid_argument(command, key, r.error()));
    return std::move(r).value();
  }

  // An optional JSON argument: a missing key or null is "absent".
  template <class T>
  Result<std::optional<T>> opt(std::string_view key) const {
    if (raw_body_) return fail(text_raw_body(command, key));
    const Json* v = find(key);
    if (!v || v->is_null()) return std::optional<T>{};
    auto r = JsonDecode<T>::decode(*v);
    if (!r) return fail(text_invalid_argument(command, key, r.error()));
    return std::optional<T>(std::move(r).value());
  }

  // A shared state object by type; the key only names it in the failure.
  template <class T>
  Result<T*> shared(std::string_view key) const {
    T* p = app.try_state<T>();
    if (!p) return fail(text_not_registered(command, key));
    return p;
  }

 private:
  const Json* find(std::string_view key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(std::string(key));
    return it == args_.end() ? nullptr : &*it;
  }

  Json args_;
  bool raw_body_;
};

using Handler = std::function<Answer(Call&)>;

// What a row says besides its handler.
struct RowOptions {
  // The fixed answer of a pool command whose work ended abnormally (`tags_read` answers empty
  // tags, `playlist_add` the unchanged queue). Without it the error text below is answered.
  std::function<Json(App&)> on_abort = {};
  // Put before the runtime's description of such a failure; "praca w tle przerwana: " if empty.
  std::string abort_prefix = {};
  // The mode the handler is written for; a row whose mode differs from the dispatcher's table
  // is a programming error (reported by problems()). Unset: whatever the table says.
  std::optional<RunMode> mode = {};
};

// The handlers that the features provide, by command name: one row per command.
//
//   table.add("tags_read", tags_read, {.on_abort = empty_tags, .mode = RunMode::Pool});
class CommandTable {
 public:
  // Registers the handler of one of the dispatcher's commands; a name outside the dispatcher's
  // table, one registered twice, or a mode that is not the table's is a programming error
  // (reported by problems()).
  void add(std::string name, Handler handler, RowOptions options = {});
  const Handler* find(std::string_view name) const;
  const RowOptions* options(std::string_view name) const;
  const std::vector<std::string>& problems() const { return problems_; }
  std::vector<std::string> names() const;

 private:
  struct Row {
    std::string name;
    Handler handler;
    RowOptions options;
  };
  std::vector<Row> rows_;
  std::vector<std::string> problems_;
};

}  // namespace nuvra
