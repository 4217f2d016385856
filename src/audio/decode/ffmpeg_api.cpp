/*
 * Opens the three framework libraries, fills one table with their functions and silences the
 * framework's own logging. The load runs through a shared holder, whose text is empty on success;
 * the table is for use only after that.
 */
#include "audio/decode/ffmpeg_api.h"

#include "platform/shared_library.h"

namespace nuvra::audio {

namespace {

// The second macro lets the version constant expand before it is quoted: a major of 59 gives
// "libavutil.so.59".
#define NUVRA_SONAME(lib, major) "lib" #lib ".so." NUVRA_SONAME_MAJOR(major)
#define NUVRA_SONAME_MAJOR(major) #major

std::string load(FfmpegApi& api) {
  const std::string prefix = "nie mogę wczytać bibliotek dekodowania: ";
  std::string why;
  // The major versions of the headers we were built with: another major is another ABI.
  void* util = platform::open_library({NUVRA_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR)}, why);
  void* codec = util ? platform::open_library({NUVRA_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR)}, why) : nullptr;
  void* format = codec ? platform::open_library({NUVRA_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)}, why) : nullptr;
  // Each open is skipped once an earlier one fails, so this single test covers all three.
  if (!format) return prefix + why;
#define NUVRA_FFMPEG_RESOLVE(lib, name) \
  if (!platform::resolve_function(lib, #name, api.name, why)) return prefix + why;
  NUVRA_FFMPEG_FUNCTIONS(NUVRA_FFMPEG_RESOLVE)
#undef NUVRA_FFMPEG_RESOLVE
  api.av_log_set_level(AV_LOG_QUIET);
  return {};
}

platform::LoadedOnce<FfmpegApi> framework(&load);

}  // namespace

Result<void> load_ffmpeg() {
  if (const std::string& why = framework.ensure(); !why.empty()) return fail(why);
  return {};
}

const FfmpegApi& ff() { return framework.table(); }

}  // namespace nuvra::audio
