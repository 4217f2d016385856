/*
 * Chooses a cover in one pass over a folder listing, without touching the disk. The pass remembers
 * a same-name image, the best conventional name and the first image, and the choice among them is
 * made only at the end, because a better candidate may come later. Entry names are lower-cased
 * here; the audio stem must arrive lower-cased.
 */
#include "cover/cover_choice.h"

#include <glib.h>

#include <array>
#include <filesystem>

namespace nuvra {

// The position in the array is the rank, so reordering the names changes which cover wins.
std::optional<int> cover_name_rank(const std::string& lower_stem) {
  static const std::array<const char*, 8> names = {"cover",        "folder",  "front", "album",
                                                   "albumart",     "albumartsmall", "okladka", "art"};
  for (std::size_t i = 0; i < names.size(); ++i)
    if (lower_stem == names[i]) return static_cast<int>(i);
  return std::nullopt;
}

std::string cover_mime_type(const std::string& ext) {
  if (ext == "png") return "image/png";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  if (ext == "webp") return "image/webp";
  if (ext == "avif") return "image/avif";
  return "image/jpeg";
}

std::string lower_text(const std::string& text) {
  // g_utf8_strdown needs valid UTF-8, hence the repair first. Both calls return new strings that
  // are freed here after the copy.
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  gchar* lower = g_utf8_strdown(valid, -1);
  std::string out(lower);
  g_free(lower);
  g_free(valid);
  return out;
}

namespace {
bool is_image_extension(const std::string& ext) {
  for (const char* e : {"jpg", "jpeg", "png", "gif", "bmp", "webp", "avif"})
    if (ext == e) return true;
  return false;
}
}  // namespace

std::optional<std::size_t> choose_cover(const std::string& audio_stem,
                                        const std::vector<FolderEntry>& listing) {
  std::optional<std::size_t> same_stem, named, first_image;
  int named_rank = 0;
  std::size_t images = 0;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const std::filesystem::path name(listing[i].name);
    std::string ext = name.extension().string();
    if (!ext.empty()) ext = lower_text(ext.substr(1));
    // Skipped before counting, so an oversized image cannot stop a single remaining one from being
    // the only image.
    if (!is_image_extension(ext) || listing[i].size > kMaxCoverBytes) continue;
    ++images;
    if (!first_image) first_image = i;
    const std::string stem = lower_text(name.stem().string());
    if (stem == audio_stem) {
      same_stem = i;  // the last one of the listing wins
    } else if (auto rank = cover_name_rank(stem); rank && (!named || *rank < named_rank)) {
      named = i;  // the first one of the listing wins among equal ranks
      // With Folder.jpg before cover.png, rank 1 is stored first and then replaced by rank 0.
      named_rank = *rank;
    }
  }
  if (same_stem) return same_stem;
  if (named) return named;
  // Two or more images with unrelated names are ambiguous, so none is chosen.
  if (images == 1) return first_image;
  return std::nullopt;
}

}  // namespace nuvra
