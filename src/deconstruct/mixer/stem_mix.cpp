/*
 * Mixes the stem files of one track into the player's audio blocks, reading 16-bit stereo frames
 * straight from disk. `open` creates a `Control` and a `Reader` for each stem, paired by index.
 * For each block, `read` works out every stem's target gain from its level, mute and solo, and
 * `mix_stem` adds the stem with a gain that glides from the previous block's value. Controls may
 * change from other threads at any time, while the readers belong to the call that holds `busy_`.
 */
#include "deconstruct/mixer/stem_mix.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/json_writer.h"
#include "common/path_text.h"

namespace nuvra::deconstruct {

namespace {

// Frames read from a stem file in one go; a larger block is read in pieces of this size.
constexpr std::size_t kPieceFrames = 16384;  // 64 KiB of stem data

// A read may return fewer bytes than asked, so it loops until `n` have come. The end of the file
// before that counts as failure, just like an error.
bool read_exactly(int fd, char* dst, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, dst, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    dst += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Little-endian bytes to a float from -1 to just under 1: 0x00 0x80 is -32768 and gives -1.0, 0x00
// 0x40 is 16384 and gives 0.5.
inline float s16(const unsigned char* p) {
  return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)))) / 32768.0f;
}

}  // namespace

struct StemMix::Reader {
  int fd = -1;
  // True from the start because a newly opened file stands at frame 0, so playing from the
  // beginning needs no seek.
  bool has_position = true;
  std::uint64_t position = 0;
  bool has_last_gain = false;
  float last_gain = 0.0f;
  std::unique_ptr<unsigned char[]> scratch;  // kPieceFrames × 4 bytes

  ~Reader() {
    if (fd >= 0) ::close(fd);
  }
};

void Control::set_level(float v) {
  if (!(v >= 0.0f)) v = 0.0f;  // NaN too
  level.store(std::min(v, kMaxStemLevel), std::memory_order_relaxed);
}

Json to_json(const ControlValues& c) {
  Json j = Json::object();
  j["id"] = c.def.id;
  j["kind"] = c.def.kind;
  j["parent"] = c.def.parent ? Json(*c.def.parent) : Json();
  j["hz"] = c.def.hz ? Json(*c.def.hz) : Json();
  j["level"] = json_f32(c.level);
  j["muted"] = c.muted;
  j["solo"] = c.solo;
  return j;
}

// An early return destroys the half-built mix, and the `Reader` destructors close the files opened
// so far; those still at -1 are skipped.
Result<std::shared_ptr<StemMix>> StemMix::open(const std::vector<StemDef>& stems,
                                               const std::vector<std::filesystem::path>& paths,
                                               std::uint64_t frames) {
  std::shared_ptr<StemMix> mix(new StemMix());
  const std::size_t n = stems.size();
  mix->count_ = n;
  mix->frames_ = frames;
  mix->controls_ = std::make_unique<Control[]>(n);
  mix->readers_ = std::make_unique<Reader[]>(n);
  for (std::size_t i = 0; i < n; ++i) {
    mix->controls_[i].def = stems[i];
    if (i >= paths.size()) return fail("nie mogę otworzyć ścieżki : brak pliku");
    const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return fail("nie mogę otworzyć ścieżki " + path_to_text(paths[i].native()) + ": " + std::strerror(errno));
    mix->readers_[i].fd = fd;
    mix->readers_[i].scratch = std::make_unique<unsigned char[]>(kPieceFrames * 4);
  }
  return mix;
}

// Defined here, where `Reader` is a complete type; the header only declares it, and the array of
// readers cannot be destroyed without it.
StemMix::~StemMix() = default;

Control* StemMix::find(std::string_view id) {
  for (auto& c : controls())
    if (c.def.id == id) return &c;
  return nullptr;
}

std::vector<ControlValues> StemMix::values() const {
  std::vector<ControlValues> out;
  out.reserve(count_);
  for (const auto& c : controls()) out.push_back({c.def, c.get_level(), c.is_muted(), c.is_solo()});
  return out;
}

void StemMix::reset() {
  for (auto& c : controls()) {
    c.level.store(1.0f, std::memory_order_relaxed);
    c.muted.store(false, std::memory_order_relaxed);
    c.solo.store(false, std::memory_order_relaxed);
  }
}

void StemMix::read(std::uint64_t frame, std::size_t channels, std::span<float> block) {
  // An inactive mix leaves the decoded audio in the block. An active one replaces it, with silence
  // once the stems have ended.
  if (channels == 0 || !active()) return;
  std::fill(block.begin(), block.end(), 0.0f);
  if (frame >= frames_) return;
  bool any_solo = false;
  for (const auto& c : controls()) any_solo = any_solo || c.is_solo();
  // Only one reader at a time owns the files; an overlapping call keeps its block silent.
  if (busy_.test_and_set(std::memory_order_acquire)) return;
  for (std::size_t i = 0; i < count_; ++i) {
    const Control& c = controls_[i];
    float target = c.get_level();
    // Mute wins over solo: a stem with both set stays silent, and the others are silenced by its
    // solo.
    if (c.is_muted() || (any_solo && !c.is_solo())) target = 0.0f;
    mix_stem(readers_[i], target, frame, channels, block);
  }
  // Stems add up, so two samples of 0.8 give 1.6, which is cut to 1.0.
  for (float& s : block) s = std::clamp(s, -1.0f, 1.0f);
  busy_.clear(std::memory_order_release);
}

// Expects `frame` below `frames_`, which `read` has checked; the subtraction further down would
// wrap otherwise.
void StemMix::mix_stem(Reader& r, float target, std::uint64_t frame, std::size_t channels,
                       std::span<float> block) {
  // The first block starts directly at its target, with no fade in.
  const float previous = r.has_last_gain ? r.last_gain : target;
  r.has_last_gain = true;
  r.last_gain = target;
  if (target == 0.0f && previous == 0.0f) {
    r.has_position = false;  // silent at both ends: the file is not touched
    return;
  }
  if (!r.has_position || r.position != frame) {
    std::uint64_t offset = 0;
    // A frame takes 4 bytes, so frame 48000 starts at byte 192000.
    if (__builtin_mul_overflow(frame, std::uint64_t{4}, &offset) ||
        offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::lseek(r.fd, static_cast<off_t>(offset), SEEK_SET) < 0)
      return;
    r.has_position = true;
    r.position = frame;
  }
  // D is the length of the block in frames, C the part the stems can still fill. The gain step
  // uses D, so its slope stays the same when they end early.
  const std::uint64_t D = block.size() / channels;
  const std::uint64_t C = std::min<std::uint64_t>(D, frames_ - frame);
  const float step = (target - previous) / static_cast<float>(std::max<std::uint64_t>(D, 1));
  for (std::uint64_t done = 0; done < C;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceFrames, C - done));
    if (!read_exactly(r.fd, reinterpret_cast<char*>(r.scratch.get()), n * 4)) {
      r.has_position = false;  // the next block seeks again
      return;
    }
    const unsigned char* p = r.scratch.get();
    float* out = block.data() + done * channels;
    for (std::size_t j = 0; j < n; ++j, p += 4, out += channels) {
      // From 0 to 1 over 4 frames the gains are 0.25, 0.5, 0.75 and 1, which avoids a click when a
      // control changes.
      const float gain = previous + static_cast<float>(done + j + 1) * step;
      const float left = s16(p), right = s16(p + 2);
      // Mono gets the average of both sides. With more than two channels only the first two are
      // filled.
      if (channels == 1) {
        out[0] += (left + right) * 0.5f * gain;
      } else {
        out[0] += left * gain;
        out[1] += right * gain;
      }
    }
    done += n;
  }
  // Reached only when all reads succeeded; a block that follows directly then needs no seek.
  r.position += C;
}

}  // namespace nuvra::deconstruct
