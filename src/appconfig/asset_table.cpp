/*
 * Answers page requests from the embedded, Brotli-compressed files. serve_page_file turns the
 * request into a table path and tries it, then its fallbacks; each try goes through
 * AssetTable::get, which has find locate the entry and then unpacks it. Table keys start with "/",
 * but serve_page_file works on the path without it and puts it back just before each lookup.
 */
#include "appconfig/asset_table.h"

#include <brotli/decode.h>

#include "platform/log.h"

namespace nuvra::assets {
namespace {
const char* kLog = "nuvra_lib::assets";

// The -1 tells percent_decode to leave the "%" as ordinary text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string to_valid_utf8(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xC5 >> 5 is 6, so two bytes. A stray continuation
    // byte such as 0x82 matches no case and gets 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII characters.
    if (ok && len == 2 && c < 0xC2) ok = false;
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte only, so a valid character right after a broken lead byte is kept.
      ++i;
    }
  }
  return out;
}
}  // namespace

const AssetEntry* AssetTable::find(const std::string& path) const {
  // Without entries the modulo in slot_of would divide by zero.
  if (data_.count == 0) return nullptr;
  auto h = path_hash(path, data_.hash_key);
  auto d = data_.displacements[bucket_of(h, data_.displacement_count)];
  const AssetEntry& e = data_.entries[slot_of(h, d, data_.count)];
  // The hash leads every path to some slot, even one that is not in the table, so only this
  // comparison tells a hit from a miss.
  return path == e.key ? &e : nullptr;
}

std::optional<std::string> AssetTable::get(const std::string& path) const {
  const AssetEntry* e = find(path);
  if (!e) return std::nullopt;
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::string out;
  out.reserve(e->plain_size);
  const uint8_t* next_in = data_.blob + e->offset;
  size_t avail_in = e->stored_size;
  uint8_t buf[4096];
  BrotliDecoderResult r;
  // Unpacks in 4 KB pieces while the decoder has more to give. The whole input is supplied at
  // once, so a request for more input means a truncated stream; it ends the loop and fails the
  // check below.
  do {
    uint8_t* next_out = buf;
    size_t avail_out = sizeof buf;
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buf), sizeof buf - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(st);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

std::vector<std::pair<std::string, std::string>> AssetTable::entries() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::uint32_t i = 0; i < data_.count; ++i) {
    const auto& e = data_.entries[i];
    out.emplace_back(e.key, std::string(reinterpret_cast<const char*>(data_.blob + e.offset), e.stored_size));
  }
  return out;
}

std::vector<std::string> AssetTable::script_hashes(const std::string&) const {
  return {data_.script_hashes, data_.script_hashes + data_.script_hash_count};
}

std::string percent_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A "%" without two hex digits after it is copied unchanged: "100%" stays "100%".
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]);
      int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  // Checked only after all bytes are decoded, because one character may span several escapes:
  // "%C5%82" becomes a single two-byte character.
  return to_valid_utf8(out);
}

std::string content_type_for(const std::string& path) {
  auto ends = [&](const char* ext) {
    std::string e(ext);
    return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

std::optional<ServedFile> serve_page_file(const AssetTable& table, const std::string& request_path) {
  std::string path = request_path;
  // "/about/" becomes "about" and is tried as "/about", "/about.html", "/about/index.html" and
  // "/index.html", in that order.
  if (!path.empty() && path.back() == '/') path.pop_back();
  path = percent_decode(path);
  if (path.empty() || path == "/") path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);

  auto try_get = [&](const std::string& p) -> std::optional<ServedFile> {
    auto bytes = table.get("/" + p);
    if (!bytes) return std::nullopt;
    // The type follows the name that was found, not the one requested, so a fallback to index.html
    // is served as text/html even for "/missing.js".
    return ServedFile{std::move(*bytes), content_type_for(p)};
  };
  if (auto f = try_get(path)) return f;
  log::debug(kLog, "nie ma pliku " + path);
  for (const std::string& alt : {path + ".html", path + "/index.html", std::string("index.html")})
    if (auto f = try_get(alt)) return f;
  log::error(kLog, "nie znaleziono " + path);
  return std::nullopt;
}

}  // namespace nuvra::assets
