/*
 * Carries a call from its name to its reply: the name gives the mode, the table gives the handler,
 * and the handler's Answer becomes JSON text. Task and Pool work outlives dispatch_command, so App
 * and the command table must outlive it too. Once a call is taken in those modes it has been moved
 * from, and the caller must not use it again.
 */
#include "app/core/dispatcher.h"

#include <memory>

#include "app/core/command_names.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace nuvra {
namespace {

void answer_call(platform::IpcCall& call, const Answer& a) {
  if (!call.reply) return;
  std::string body;
  if (a.ok) {
    try {
      // Strict dumping throws on text that is not UTF-8, which turns a successful answer into a
      // failure carrying the exception's text. Error texts below are dumped with replacement
      // characters instead, so they still get through.
      body = a.value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const std::exception& e) {
      call.reply(false, Json(std::string(e.what())).dump());
      call.reply = nullptr;
      return;
    }
    call.reply(true, body);
  } else {
    call.reply(false, Json(a.error).dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  call.reply = nullptr;  // answered once
}

Answer run_handler(App& app, const Handler& handler, const platform::IpcCall& ipc) {
  Json args;
  if (!ipc.raw_body && !ipc.body.empty()) {
    args = Json::parse(ipc.body, nullptr, false);
    // A body that does not parse reaches the handler as null arguments, the same as an empty one.
    if (args.is_discarded()) args = Json();
  }
  Call call(app, ipc.command, ipc.window_label, std::move(args), ipc.raw_body);
  return handler(call);
}

}  // namespace

std::string text_not_available(std::string_view command) {
  return "polecenie " + std::string(command) + " nie jest jeszcze dostępne w tej wersji";
}

bool dispatch_command(App& app, const CommandTable& table, platform::IpcCall& call) {
  auto spec = find_command(call.command);
  // The reply is left untouched here, so the caller can still use it to reject the call.
  if (!spec) return false;

  const Handler* handler = table.find(spec->name);
  if (!handler) {
    answer_call(call, Answer::failure(text_not_available(spec->name)));
    return true;
  }

  switch (spec->mode) {
    case RunMode::Sync: {
      Answer a;
      try {
        a = run_handler(app, *handler, call);
      } catch (const std::exception& e) {
        a = Answer::failure(std::string("błąd wewnętrzny: ") + e.what());
      }
      answer_call(call, a);
      return true;
    }
    case RunMode::Task: {
      auto owned = std::make_shared<platform::IpcCall>(std::move(call));
      tasks::spawn([&app, handler, owned] {
        Answer a;
        try {
          a = run_handler(app, *handler, *owned);
        } catch (const std::exception& e) {
          a = Answer::failure(std::string("błąd wewnętrzny: ") + e.what());
        }
        answer_call(*owned, a);
      });
      return true;
    }
    case RunMode::Pool: {
      auto owned = std::make_shared<platform::IpcCall>(std::move(call));
      // Only Pool needs the row's options, which shape the answer if the handler throws.
      const RowOptions* row = table.options(spec->name);
      tasks::spawn_blocking([&app, handler, owned, row] {
        Answer a;
        try {
          a = run_handler(app, *handler, *owned);
        } catch (const std::exception& e) {
          a = pool_failure_answer(app, *row, e.what());
        } catch (...) {
          a = pool_failure_answer(app, *row, "nieznany błąd");
        }
        answer_call(*owned, a);
      });
      return true;
    }
  }
  return false;
}

}  // namespace nuvra
