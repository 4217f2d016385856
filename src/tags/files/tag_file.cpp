/*
 * Adapts TagLib's per-format file classes to the one TagFile interface. TagFile::open picks an
 * adapter by file extension, builds it over the caller's stream and passes it through checked,
 * which lets out only files with a known sample rate. From then on tags() lists the tags already
 * present, preferred one first, while primary_tag() hands out the one to edit and save() writes it
 * back. The tag objects belong to the TagLib file inside the adapter.
 */
#include "tags/files/tag_file.h"

#include <taglib/aifffile.h>
#include <taglib/audioproperties.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

#include <algorithm>
#include <filesystem>

namespace nuvra {

TagFile::~TagFile() = default;

namespace {

using Tags = std::vector<std::unique_ptr<TagItems>>;

class MpegTagFile : public TagFile {
 public:
  explicit MpegTagFile(TagLib::IOStream* s) : f_(s, TagLib::ID3v2::FrameFactory::instance()) {}
  TagLib::File& file() { return f_; }
  Tags tags() const override {
    Tags out;
    // TagLib's accessors are not const, hence the cast; behind the has-checks and without the
    // create flag they add no tag here.
    auto& f = const_cast<TagLib::MPEG::File&>(f_);
    // The order matters: read_tags and read_embedded_lyrics take only the front entry, so an MP3
    // with APE and ID3v1 tags but no ID3v2 is read from APE.
    if (f.hasID3v2Tag()) out.push_back(id3v2_items(f.ID3v2Tag()));
    if (f.hasAPETag()) out.push_back(ape_items(f.APETag()));
    if (f.hasID3v1Tag()) out.push_back(id3v1_items(f.ID3v1Tag()));
    return out;
  }
  // Passing true makes TagLib create an empty ID3v2 tag when the file has none, so there is a tag
  // to edit.
  std::unique_ptr<TagItems> primary_tag() override { return id3v2_items(f_.ID3v2Tag(true)); }
  bool save() override {
    // Only ID3v2 is written, as version 2.4. StripNone leaves APE and ID3v1 tags in the file, and
    // DoNotDuplicate keeps TagLib from copying fields between ID3v1 and ID3v2.
    return f_.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate);
  }

 private:
  TagLib::MPEG::File f_;
};

class FlacTagFile : public TagFile {
 public:
  explicit FlacTagFile(TagLib::IOStream* s) : f_(s, TagLib::ID3v2::FrameFactory::instance()) {}
  TagLib::File& file() { return f_; }
  Tags tags() const override {
    Tags out;
    auto& f = const_cast<TagLib::FLAC::File&>(f_);
    if (f.hasXiphComment()) out.push_back(xiph_items(f.xiphComment()));
    if (f.hasID3v2Tag()) out.push_back(id3v2_items(f.ID3v2Tag()));
    if (f.hasID3v1Tag()) out.push_back(id3v1_items(f.ID3v1Tag()));
    return out;
  }
  std::unique_ptr<TagItems> primary_tag() override { return xiph_items(f_.xiphComment(true)); }
  bool save() override { return f_.save(); }

 private:
  TagLib::FLAC::File f_;
};

// Ogg Vorbis, Opus and Speex: the comment header is part of the stream, so the tag always exists.
template <class F>
class OggTagFile : public TagFile {
 public:
  explicit OggTagFile(TagLib::IOStream* s) : f_(s) {}
  TagLib::File& file() { return f_; }
  Tags tags() const override {
    Tags out;
    if (auto* t = f_.tag()) out.push_back(xiph_items(t));
    return out;
  }
  std::unique_ptr<TagItems> primary_tag() override {
    // Nothing is created here: a missing tag becomes a null result, which the caller has to check
    // before editing.
    auto* t = f_.tag();
    return t ? xiph_items(t) : nullptr;
  }
  bool save() override { return f_.save(); }

 private:
  F f_;
};

class Mp4TagFile : public TagFile {
 public:
  explicit Mp4TagFile(TagLib::IOStream* s) : f_(s) {}
  TagLib::File& file() { return f_; }
  Tags tags() const override {
    Tags out;
    // The tag object can exist without stored metadata, so hasMP4Tag() decides whether there is
    // anything to read; primary_tag() skips that test so that a first tag can be written.
    if (f_.hasMP4Tag()) out.push_back(mp4_items(f_.tag()));
    return out;
  }
  std::unique_ptr<TagItems> primary_tag() override {
    auto* t = f_.tag();
    return t ? mp4_items(t) : nullptr;
  }
  bool save() override { return f_.save(); }

 private:
  TagLib::MP4::File f_;
};

class WavTagFile : public TagFile {
 public:
  explicit WavTagFile(TagLib::IOStream* s) : f_(s) {}
  TagLib::File& file() { return f_; }
  Tags tags() const override {
    Tags out;
    // TagLib keeps both tag objects for a WAV even when the chunks are absent; without these
    // checks an empty ID3v2 tag would stand in front and hide the INFO values.
    if (f_.hasID3v2Tag()) out.push_back(id3v2_items(f_.ID3v2Tag()));
    if (f_.hasInfoTag()) out.push_back(riff_info_items(f_.InfoTag()));
    return out;
  }
  std::unique_ptr<TagItems> primary_tag() override { return id3v2_items(f_.ID3v2Tag()); }
  bool save() override {
    return f_.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4);
  }

 private:
  TagLib::RIFF::WAV::File f_;
};

class AiffTagFile : public TagFile {
 public:
  explicit AiffTagFile(TagLib::IOStream* s) : f_(s) {}
  TagLib::File& file() { return f_; }
  Tags tags() const override {
    Tags out;
    if (f_.hasID3v2Tag()) out.push_back(id3v2_items(f_.tag()));
    return out;
  }
  std::unique_ptr<TagItems> primary_tag() override { return id3v2_items(f_.tag()); }
  bool save() override { return f_.save(TagLib::ID3v2::v4); }

 private:
  TagLib::RIFF::AIFF::File f_;
};

// Monkey's Audio, Musepack and WavPack: APEv2 first, ID3v1 beside it.
template <class F>
class ApeTagFile : public TagFile {
 public:
  explicit ApeTagFile(TagLib::IOStream* s) : f_(s) {}
  TagLib::File& file() { return f_; }
  Tags tags() const override {
    Tags out;
    auto& f = const_cast<F&>(f_);
    if (f.hasAPETag()) out.push_back(ape_items(f.APETag()));
    if (f.hasID3v1Tag()) out.push_back(id3v1_items(f.ID3v1Tag()));
    return out;
  }
  // As for MP3, true creates the missing tag; ID3v1 is read but not edited.
  std::unique_ptr<TagItems> primary_tag() override { return ape_items(f_.APETag(true)); }
  bool save() override { return f_.save(); }

 private:
  F f_;
};

// "Song.MP3" gives "mp3"; a name without an extension gives an empty string.
std::string lower_extension(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Takes the adapter over and returns it as a TagFile, or destroys it and returns null, with the
// reason in why unless that is null. A sample rate of 0 counts as no audio.
template <class T>
std::unique_ptr<TagFile> checked(std::unique_ptr<T> f, std::string* why) {
  // A file the library opens but finds no audio stream in (text renamed to .mp3) is not this format.
  const auto* props = f->file().isValid() ? f->file().audioProperties() : nullptr;
  if (props && props->sampleRate() > 0) return f;
  if (why) *why = "zawartość pliku nie pasuje do jego formatu";
  return nullptr;
}

}  // namespace

// The extension alone picks the format and no second one is tried, so an MP3 named song.flac is
// refused by checked, not reopened as MP3. The stream is not taken over: it has to outlive the
// returned TagFile, as in read_tags, where it is declared first.
std::unique_ptr<TagFile> TagFile::open(const std::string& name, TagLib::IOStream* stream,
                                       std::string* why) {
  const std::string ext = lower_extension(name);
  if (ext == "mp3" || ext == "mp2" || ext == "mp1" || ext == "mpa")
    return checked(std::make_unique<MpegTagFile>(stream), why);
  if (ext == "flac") return checked(std::make_unique<FlacTagFile>(stream), why);
  if (ext == "ogg" || ext == "oga")
    return checked(std::make_unique<OggTagFile<TagLib::Ogg::Vorbis::File>>(stream), why);
  if (ext == "opus") return checked(std::make_unique<OggTagFile<TagLib::Ogg::Opus::File>>(stream), why);
  if (ext == "spx") return checked(std::make_unique<OggTagFile<TagLib::Ogg::Speex::File>>(stream), why);
  if (ext == "m4a" || ext == "m4b" || ext == "m4p" || ext == "m4r" || ext == "mp4" ||
      ext == "m4v" || ext == "3g2" || ext == "3gp")
    return checked(std::make_unique<Mp4TagFile>(stream), why);
  if (ext == "wav" || ext == "wave") return checked(std::make_unique<WavTagFile>(stream), why);
  if (ext == "aif" || ext == "aiff" || ext == "aifc")
    return checked(std::make_unique<AiffTagFile>(stream), why);
  if (ext == "ape") return checked(std::make_unique<ApeTagFile<TagLib::APE::File>>(stream), why);
  if (ext == "mpc") return checked(std::make_unique<ApeTagFile<TagLib::MPC::File>>(stream), why);
  if (ext == "wv") return checked(std::make_unique<ApeTagFile<TagLib::WavPack::File>>(stream), why);
  if (why) *why = ext.empty() ? "plik nie ma rozszerzenia" : "nieobsługiwany format pliku „" + ext + "”";
  return nullptr;
}

}  // namespace nuvra
