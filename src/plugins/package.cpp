/*
 * Writes the entries of a zip held in memory into a staging folder one by one, and stops at the
 * first that is refused or fails. Entries written before that are not undone here.
 */
#include "plugins/package.h"

#include "unpack/zip_archive.h"

namespace nuvra::plugins {

Result<void> unpack_package(std::string bytes, unpack::StagingFolder& into) {
  auto archive = unpack::ZipArchive::open_bytes(std::move(bytes));
  if (!archive) return fail("uszkodzona paczka dodatku: " + archive.error());
  const std::uint64_t count = archive->entry_count();
  if (count > kMaxEntries) return fail("paczka dodatku ma za dużo plików");
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto entry = archive->entry(i);
    if (!entry) return fail("uszkodzona paczka dodatku: " + entry.error());
    auto safe = unpack::zip_safe_path(entry->name);
    if (!safe) return fail("paczka dodatku zawiera niebezpieczną ścieżkę");
    if (unpack::zip_entry_is_folder(entry->name)) {
      if (auto r = into.make_folder(*safe); !r) return r;
      continue;
    }
    if (entry->is_link()) return fail("paczka dodatku zawiera dowiązanie");
    bool opened = false;
    std::uint64_t copied = 0;
    auto written = into.write_file_with(*safe, [&](int fd) -> Result<void> {
      opened = true;
      // The limit is one byte more than what is left, so that an overrun shows in the total: after
      // 100 MiB it is 60 MiB + 1 byte. The loop ends once the total passes kMaxUnpacked, so the
      // subtraction cannot wrap.
      auto n = archive->copy_to(i, fd, kMaxUnpacked + 1 - total);
      if (!n) return fail("nie mogę rozpakować dodatku: " + n.error());
      copied = *n;
      return {};
    });
    // Once the callback has run, the error is passed on as it is; a failure before that gets the
    // saving prefix.
    if (!written) return opened ? written : fail("nie mogę zapisać dodatku: " + written.error());
    total += copied;
    if (total > kMaxUnpacked) return fail("dodatek po rozpakowaniu jest za duży");
  }
  return {};
}

}  // namespace nuvra::plugins
