#include "audio/decode/codec_registry.h"

#include <mutex>

#include "audio/decode/ffmpeg_api.h"
#include "audio/decode/ffmpeg_decoder.h"
#include "audio/opus/opus_decoder.h"

namespace nuvra::audio {

namespace {
// The framework decoders the player uses, in registration order. Anything else (Opus above all,
// which has its own layer) gets no decoder.
constexpr AVCodecID FRAMEWORK_CODECS[] = {
    AV_CODEC_ID_AAC,
    AV_CODEC_ID_ADPCM_MS, AV_CODEC_ID_ADPCM_IMA_WAV,
    AV_CODEC_ID_ALAC,
    AV_CODEC_ID_FLAC,
    AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3,
    AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE,
    AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_S8, AV_CODEC_ID_PCM_U32LE,
    AV_CODEC_ID_PCM_U32BE, AV_CODEC_ID_PCM_U24LE, AV_CODEC_ID_PCM_U24BE, AV_CODEC_ID_PCM_U16LE,
    AV_CODEC_ID_PCM_U16BE, AV_CODEC_ID_PCM_U8, AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F32BE,
    AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE, AV_CODEC_ID_PCM_ALAW, AV_CODEC_ID_PCM_MULAW,
    AV_CODEC_ID_VORBIS,
};
}  // namespace

const CodecEntry* CodecRegistry::find(int codec_id) const {
  for (const auto& e : entries_)
    if (e.codec_id == codec_id) return &e;
  return nullptr;
}

Result<std::unique_ptr<Decoder>> CodecRegistry::make(const StreamSetup& setup) const {
  const CodecEntry* entry = setup.params ? find(setup.params->codec_id) : nullptr;
  if (!entry) return fail("nieobsługiwany kodek");
  return entry->make(setup);
}

const CodecRegistry& codec_registry() {
  static CodecRegistry registry;
  static std::once_flag once;
  std::call_once(once, [] {
    // Without the framework there are no framework decoders to offer.
    if (load_ffmpeg()) {
      for (AVCodecID id : FRAMEWORK_CODECS) {
        const AVCodec* codec = ff().avcodec_find_decoder(id);
        if (!codec) continue;  // a framework built without it
        registry.entries_.push_back({id, ff().avcodec_get_name(id), new_framework_decoder});
        if (!registry.whitelist_.empty()) registry.whitelist_ += ',';
        registry.whitelist_ += codec->name;
      }
    }
    registry.entries_.push_back({AV_CODEC_ID_OPUS, "opus", opus::new_opus_decoder});
  });
  return registry;
}

}  // namespace nuvra::audio
