#pragma once
// The lock-free ring of f32 samples between a track's decoder thread (the one writer) and the
// device callback (the one reader). Positions run over twice the capacity so that a full ring and
// an empty one differ and every slot is usable; each end caches the other's position and re-reads
// it only when the cache says full (writer) or empty (reader).
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace nuvra::audio {

class RingWriter;
class RingReader;

namespace ring_detail {
struct Block {
  explicit Block(std::uint64_t cap) : slots(new float[cap ? cap : 1]()), capacity(cap ? cap : 1) {}
  alignas(128) std::atomic<std::uint64_t> read{0};
  alignas(128) std::atomic<std::uint64_t> write{0};
  alignas(128) std::unique_ptr<float[]> slots;
  const std::uint64_t capacity;

  std::uint64_t held(std::uint64_t r, std::uint64_t w) const { return w >= r ? w - r : 2 * capacity - r + w; }
  std::uint64_t next(std::uint64_t p) const { return p + 1 == 2 * capacity ? 0 : p + 1; }
  float& slot(std::uint64_t p) { return slots[p < capacity ? p : p - capacity]; }
};
}  // namespace ring_detail

class RingWriter {
 public:
  RingWriter() = default;
  // False, and nothing stored, when the ring is full.
  bool push(float sample);
  // Samples held now.
  std::uint64_t buffered();
  std::uint64_t capacity() const { return b_ ? b_->capacity : 0; }
  explicit operator bool() const { return b_ != nullptr; }

 private:
  friend std::pair<RingWriter, RingReader> make_sample_ring(std::uint64_t capacity);
  std::shared_ptr<ring_detail::Block> b_;
  std::uint64_t pos_ = 0;
  std::uint64_t cached_read_ = 0;
};

class RingReader {
 public:
  RingReader() = default;
  std::uint64_t available();
  // False when the ring is empty.
  bool pop(float& out);
  // Discards every sample held, also those written while it runs.
  void clear();
  explicit operator bool() const { return b_ != nullptr; }

 private:
  friend std::pair<RingWriter, RingReader> make_sample_ring(std::uint64_t capacity);
  std::shared_ptr<ring_detail::Block> b_;
  std::uint64_t pos_ = 0;
  std::uint64_t cached_write_ = 0;
};

// SampleRing::new: both ends of a ring of `capacity` slots (at least one).
std::pair<RingWriter, RingReader> make_sample_ring(std::uint64_t capacity);

// --- inline bodies: the reader side runs in the device callback ------------------------------

inline bool RingWriter::push(float sample) {
  auto& b = *b_;
  if (b.held(cached_read_, pos_) == b.capacity) {
    cached_read_ = b.read.load(std::memory_order_acquire);
    if (b.held(cached_read_, pos_) == b.capacity) return false;
  }
  b.slot(pos_) = sample;
  pos_ = b.next(pos_);
  b.write.store(pos_, std::memory_order_release);
  return true;
}

inline std::uint64_t RingWriter::buffered() {
  cached_read_ = b_->read.load(std::memory_order_acquire);
  return b_->held(cached_read_, pos_);
}

inline std::uint64_t RingReader::available() {
  cached_write_ = b_->write.load(std::memory_order_acquire);
  return b_->held(pos_, cached_write_);
}

inline bool RingReader::pop(float& out) {
  auto& b = *b_;
  if (pos_ == cached_write_) {
    cached_write_ = b.write.load(std::memory_order_acquire);
    if (pos_ == cached_write_) return false;
  }
  out = b.slot(pos_);
  pos_ = b.next(pos_);
  b.read.store(pos_, std::memory_order_release);
  return true;
}

inline void RingReader::clear() {
  auto& b = *b_;
  for (;;) {
    while (pos_ != cached_write_) {
      pos_ = b.next(pos_);
      b.read.store(pos_, std::memory_order_release);
    }
    cached_write_ = b.write.load(std::memory_order_acquire);
    if (cached_write_ == pos_) return;
  }
}

}  // namespace nuvra::audio
