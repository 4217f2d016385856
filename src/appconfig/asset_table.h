#pragma once
// The embedded frontend files as the page server sees them: each lookup hashes the path once and
// decompresses the stored Brotli bytes afresh; a stream that does not decode counts as absent.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appconfig/asset_data.h"

namespace nuvra::assets {

class AssetTable {
 public:
  explicit AssetTable(const AssetData& data) : data_(data) {}

  void setup() {}
  std::optional<std::string> get(const std::string& path) const;
  // Every (path, stored bytes) pair, the bytes as stored.
  std::vector<std::pair<std::string, std::string>> entries() const;
  // The script hash sources followed by the page's own (always none).
  std::vector<std::string> script_hashes(const std::string& page) const;

 private:
  const AssetEntry* find(const std::string& path) const;
  const AssetData& data_;
};

struct ServedFile {
  std::string bytes;
  std::string content_type;
};

// The page server: trailing "/" dropped, percent-decoded, "" → "index.html", then the fallbacks
// path + ".html", path + "/index.html", "index.html".
std::optional<ServedFile> serve_page_file(const AssetTable& table, const std::string& request_path);

std::string content_type_for(const std::string& path);
std::string percent_decode(const std::string& s);

}  // namespace nuvra::assets
