#pragma once
// The generated table of embedded frontend files: keys in slot order, their Brotli bytes in one
// blob, the perfect-hash displacement pairs and the script hash sources.
#include <cstddef>
#include <cstdint>

#include "appconfig/perfect_hash.h"

namespace nuvra::assets {

struct AssetEntry {
  const char* key;        // "/index.html", "/assets/index-AbCd1234.js"
  std::size_t offset;     // into the blob
  std::size_t stored_size;
  std::size_t plain_size;
};

struct AssetData {
  const AssetEntry* entries;
  std::uint32_t count;
  const Displacement* displacements;
  std::uint32_t displacement_count;
  std::uint64_t hash_key;
  const unsigned char* blob;
  const char* const* script_hashes;
  std::uint32_t script_hash_count;
};

// The table built into the program.
const AssetData& embedded_assets();

}  // namespace nuvra::assets
