/*
 * Decodes a track packet by packet into a temporary stereo f32 file and renames it into place once
 * decoding has ended. decode_for_analysis drives the loop: it polls the cancel flag, takes a
 * packet, bounds its position and hands the block to SamplesFile, which seeks to the frame's
 * offset and leaves the conversion to write_stereo_frames. A SamplesFile goes through create, then
 * write_at, then finish; leaving the function before finish succeeds destroys the object, which
 * deletes the temporary file.
 */
#include "audio/stems/analysis_samples.h"

#include <sys/random.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "audio/decode/opened_track.h"

namespace nuvra::audio {

namespace {

// getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop fills
// v piece by piece. On another error the bytes not yet filled stay zero.
uint64_t random_u64() {
  uint64_t v = 0;
  size_t got = 0;
  auto* p = reinterpret_cast<uint8_t*>(&v);
  while (got < sizeof v) {
    const ssize_t n = getrandom(p + got, sizeof v - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
    else if (errno != EINTR) break;
  }
  return v;
}

// Shifting fixes the byte order whatever the host uses: 1.0f is 0x3F800000 and gives the bytes 00
// 00 80 3F.
void put_le(char* dst, float f) {
  uint32_t u = std::bit_cast<uint32_t>(f);
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

// A stream can fail without setting errno, so callers zero it first; a 0 here then gives the
// general text rather than some older error.
std::string os_error(int e) { return e ? std::strerror(e) : "błąd zapisu"; }

// The samples file while it is being written: blocks land at their frame offsets; what no block
// covers reads back as 0.0 (the file is extended, never holds garbage). Like every file the program
// writes, it is written as "<name>.tmp" and renamed when complete, so the add-on never sees half.
class SamplesFile {
 public:
  explicit SamplesFile(std::filesystem::path path) : path_(std::move(path)), temp_(path_.string() + ".tmp") {}
  // kept_ is set only after a successful rename, so a finish that failed halfway is cleaned up
  // here too.
  ~SamplesFile() {
    if (!kept_) discard();
  }

  Result<void> create() {
    errno = 0;
    // The buffer is handed over before open, since one set on a file already open may be ignored.
    out_.rdbuf()->pubsetbuf(buffer_, sizeof buffer_);
    out_.open(temp_, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!out_) return fail("nie mogę zapisać próbek: " + os_error(errno));
    open_ = true;
    return {};
  }
  bool is_open() const { return open_; }

  Result<void> write_at(uint64_t frame, std::span<const float> samples, size_t width) {
    errno = 0;
    // A frame is two 4-byte floats, so frame 100 starts at byte 800. Seeking past the current end
    // is allowed, and the gap reads as zeros.
    out_.seekp(static_cast<std::streamoff>(frame * 8));
    if (!out_) return fail("nie mogę zapisać próbek: " + os_error(errno));
    if (auto r = write_stereo_frames(samples, width, out_); !r)
      return fail("nie mogę zapisać próbek: " + r.error());
    return {};
  }

  // Closes the file at exactly `frames` frames.
  Result<void> finish(uint64_t frames) {
    errno = 0;
    // Closing first pushes out buffered bytes and brings up a late write error before the file is
    // resized and gets its final name.
    out_.close();
    if (out_.fail()) return fail("nie mogę zapisać próbek: " + os_error(errno));
    std::error_code ec;
    std::filesystem::resize_file(temp_, frames * 8, ec);
    if (!ec) std::filesystem::rename(temp_, path_, ec);
    if (ec) return fail("nie mogę zapisać próbek: " + ec.message());
    kept_ = true;
    return {};
  }

  void discard() {
    if (!open_) return;
    out_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);  // a failed deletion is ignored
    open_ = false;
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path temp_;
  std::ofstream out_;
  char buffer_[8192];
  bool open_ = false;
  bool kept_ = false;
};

}  // namespace

std::string analysis_file_name(uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, ".input-%016llx.f32", static_cast<unsigned long long>(number));
  return name;
}

Result<void> write_stereo_frames(std::span<const float> samples, size_t width, std::ostream& out) {
  // Keeps the division below valid; a width of 0 is handled as mono.
  if (width == 0) width = 1;
  const size_t frames = samples.size() / width;
  char chunk[8 * 512];
  size_t used = 0;
  errno = 0;
  for (size_t f = 0; f < frames; ++f) {
    const float left = samples[f * width];
    const float right = width > 1 ? samples[f * width + 1] : left;
    put_le(chunk + used, left);
    put_le(chunk + used + 4, right);
    used += 8;
    // used grows by 8 and the chunk holds 4096 bytes, so it is hit exactly after 512 frames and
    // the two put_le calls cannot run past the end.
    if (used == sizeof chunk) {
      out.write(chunk, static_cast<std::streamsize>(used));
      used = 0;
      if (!out) return fail(os_error(errno));
    }
  }
  out.write(chunk, static_cast<std::streamsize>(used));
  out.flush();
  if (!out) return fail(os_error(errno));
  return {};
}

AnalysisOutcome decode_for_analysis(std::string_view track_path, const std::filesystem::path& folder,
                                    const CancelSlot& cancel) {
  auto probed = probe_track(track_path);
  if (!probed) return probed.take_error();
  const uint64_t rate = probed->sample_rate;
  auto opened = open_track(track_path);
  if (!opened) return opened.take_error();
  OpenedTrack& track = **opened;
  const size_t width = std::max<size_t>(1, track.info().channels);
  const uint64_t limit_frames = rate * ANALYSIS_MAX_SECONDS;

  // The file is made when the first block is ready, so that a cancel or an error before that
  // leaves nothing behind, exactly as a call that had nothing to write.
  std::optional<SamplesFile> file;
  uint64_t end_frames = 0;  // the furthest frame any block reached
  uint64_t end_samples = 0;
  for (;;) {
    if (cancel.is_cancelled()) return AnalysisCancelled{};
    // Any result but a packet ends the loop, and what was decoded so far is still finished below.
    if (track.read_packet() != OpenedTrack::Read::Packet) break;
    const uint64_t at = track.packet_position();
    const DecodeStatus status = track.decode_packet();
    // A damaged packet writes nothing; if later blocks follow, its stretch of the file reads as
    // silence.
    if (status == DecodeStatus::Damaged) continue;
    if (status == DecodeStatus::Failed) break;
    const std::span<const float> block = track.block();
    // Both sums stop at UINT64_MAX instead of wrapping, so a huge position fails the length check
    // rather than passing as a small one.
    const uint64_t start = at > UINT64_MAX / width ? UINT64_MAX : at * width;
    const uint64_t end = start > UINT64_MAX - block.size() ? UINT64_MAX : start + block.size();
    // At 44100 Hz the limit is 44100 * 1200 = 52,920,000 frames, or 105,840,000 samples in stereo.
    // Checking before the write keeps a far timestamp from stretching the file.
    if (end > limit_frames * width) return fail("utwór jest za długi do analizy");
    end_samples = std::max(end_samples, end);
    if (block.size() < width) continue;
    if (!file) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (ec) return fail("nie mogę przygotować cache: " + ec.message());
      file.emplace(folder / analysis_file_name(random_u64()));
      if (auto r = file->create(); !r) return r.take_error();
    }
    if (auto r = file->write_at(at, block, width); !r) return r.take_error();
  }
  end_frames = end_samples / width;
  if (end_frames == 0 || !file) return fail("plik nie zawiera dźwięku");
  if (auto r = file->finish(end_frames); !r) return r.take_error();
  return AnalysisSamples{file->path(), static_cast<uint32_t>(rate)};
}

}  // namespace nuvra::audio
