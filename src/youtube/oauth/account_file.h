#pragma once
// The account files of both services lie directly in the application-data folder. Reading and
// writing them is the same for both: a missing file is an empty account, an unreadable one is
// logged, one that does not parse as an account is moved aside as "<name>.broken", or
// "<name>.2.broken" and on when that is taken (so that neither the next save nor a later broken
// file can overwrite what the user might still want), and every write is atomic.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "youtube/oauth/secret_form.h"

namespace nuvra::oauth {

// "<data folder>/<name>", the folder made when missing; none without one ("nie mogę utworzyć
// {folder}: {error}" logged under `log_target` when it cannot be made).
std::optional<std::string> account_path(const char* log_target, const char* name);

// Reads the file at `path` and hands its text to `accept`. Missing: nothing happens. Unreadable:
// "nie mogę odczytać {path}: {error}". Refused by `accept`: "nie rozumiem {path}: {error}", and
// the file is renamed to "{path}.broken" (or the first free "{path}.N.broken", N from 2).
void read_account_file(const std::string& path, const char* log_target,
                       const std::function<Result<void>(const std::string& text)>& accept);

// Writes the text made by `make` (its failure logged as `compose_failure` + cause, nothing written)
// with write_atomic ("nie mogę zapisać {path}: {error}").
void write_account_file(const std::string& path, const char* log_target, const std::string& compose_failure,
                        const std::function<Result<std::string>()>& make);

// A service's whole account file: `read` makes the account of its text (with the user's secret
// form), which then replaces `account` under `lock`; `write` makes the text, under `lock`.
template <class Stored>
using AccountReader = Result<Stored> (*)(std::string_view text, const SecretForm& form);
template <class Stored>
using AccountWriter = Result<std::string> (*)(const Stored& account, const SecretForm& form);

template <class Stored>
void load_account(const char* log_target, const char* name, std::mutex& lock, Stored& account,
                  AccountReader<Stored> read) {
  auto path = account_path(log_target, name);
  if (!path) return;
  read_account_file(*path, log_target, [&](const std::string& text) -> Result<void> {
    auto stored = read(text, user_secret_form());
    if (!stored) return stored.take_error();
    std::lock_guard guard(lock);
    account = std::move(*stored);
    return {};
  });
}

template <class Stored>
void save_account(const char* log_target, const char* name, const std::string& compose_failure, std::mutex& lock,
                  const Stored& account, AccountWriter<Stored> write) {
  auto path = account_path(log_target, name);
  if (!path) return;
  std::lock_guard guard(lock);
  write_account_file(*path, log_target, compose_failure, [&] { return write(account, user_secret_form()); });
}

}  // namespace nuvra::oauth
