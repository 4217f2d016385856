#include "youtube/oauth/account_file.h"

#include <filesystem>
#include <system_error>

#include "common/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace nuvra::oauth {

std::optional<std::string> account_path(const char* log_target, const char* name) {
  auto dir = paths::roaming_dir();
  if (!dir) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) {
    log::warn(log_target, "nie mogę utworzyć " + *dir + ": " + ec.message());
    return std::nullopt;
  }
  return (std::filesystem::path(*dir) / name).string();
}

void read_account_file(const std::string& path, const char* log_target,
                       const std::function<Result<void>(const std::string& text)>& accept) {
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
  std::filesystem::rename(path, path + ".broken", ec);
  if (ec) log::warn(log_target, "nie mogę odłożyć " + path + ": " + ec.message());
  else log::warn(log_target, "odłożono nieczytelny plik jako " + path + ".broken");
}

void write_account_file(const std::string& path, const char* log_target, const std::string& compose_failure,
                        const std::function<Result<std::string>()>& make) {
  auto text = make();
  if (!text) {
    log::warn(log_target, compose_failure + text.error());
    return;
  }
  if (auto written = write_atomic(path, *text); !written)
    log::warn(log_target, "nie mogę zapisać " + path + ": " + written.error());
}

}  // namespace nuvra::oauth
