/*
 * Finds, reads and writes account files, leaving their content to the callbacks `accept` and
 * `make`. Failures are logged under the caller's target and not returned, so a caller carries on
 * with the account it already has.
 */
#include "youtube/oauth/account_file.h"

#include <filesystem>
#include <system_error>

#include "common/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace nuvra::oauth {

namespace {

// "<file>.broken", else "<file>.2.broken", "<file>.3.broken"…: the first name not taken, so that a
// file put aside earlier is never replaced by a later one.
std::string free_broken_name(const std::string& path) {
  // With "x.broken" and "x.2.broken" taken, the loop ends at "x.3.broken". A failed existence
  // check counts as not taken and also ends the search.
  std::error_code ec;
  std::string name = path + ".broken";
  // Past a thousand of them the last name is given up rather than searched on.
  for (int n = 2; n <= 1000 && std::filesystem::exists(name, ec); ++n) name = path + "." + std::to_string(n) + ".broken";
  return name;
}

}  // namespace

std::optional<std::string> account_path(const char* log_target, const char* name) {
  auto dir = paths::roaming_dir();
  if (!dir) return std::nullopt;
  std::error_code ec;
  // A folder that already exists is no error here, so this can run on each call.
  std::filesystem::create_directories(*dir, ec);
  if (ec) {
    log::warn(log_target, "nie mogę utworzyć " + *dir + ": " + ec.message());
    return std::nullopt;
  }
  return (std::filesystem::path(*dir) / name).string();
}

void read_account_file(const std::string& path, const char* log_target,
                       const std::function<Result<void>(const std::string& text)>& accept) {
  // Tells a file that is not there, which is normal and stays silent, from one that cannot be
  // read.
  bool missing = false;
  auto bytes = read_file(path, &missing);
  if (!bytes) {
    if (!missing) log::warn(log_target, "nie mogę odczytać " + path + ": " + bytes.error());
    return;
  }
  auto taken = accept(*bytes);
  if (taken) return;
  log::warn(log_target, "nie rozumiem " + path + ": " + taken.error());
  std::error_code ec;
  const std::string aside = free_broken_name(path);
  std::filesystem::rename(path, aside, ec);
  if (ec) log::warn(log_target, "nie mogę odłożyć " + path + ": " + ec.message());
  else log::warn(log_target, "odłożono nieczytelny plik jako " + aside);
}

void write_account_file(const std::string& path, const char* log_target, const std::string& compose_failure,
                        const std::function<Result<std::string>()>& make) {
  // The text is complete before the file is touched, so a failure to compose it leaves the
  // previous file as it was.
  auto text = make();
  if (!text) {
    log::warn(log_target, compose_failure + text.error());
    return;
  }
  if (auto written = write_atomic(path, *text); !written)
    log::warn(log_target, "nie mogę zapisać " + path + ": " + written.error());
}

}  // namespace nuvra::oauth
