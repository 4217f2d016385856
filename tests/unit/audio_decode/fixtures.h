#pragma once
// Audio files made at test time with sox, ffmpeg and opusenc in a temporary folder of the test run.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nuvra::audio::testing {

// The folder of this run's fixtures (made on first use, removed at exit).
const std::filesystem::path& fixture_dir();

// Runs a shell command of the test (fixed text, no user input); true when it exits with 0.
bool run(const std::string& command);

// The path of a fixture made once per run by `command`, in which "{out}" stands for the path.
std::string fixture(const std::string& name, const std::string& command);

// Common fixtures: a 1 s 440 Hz sine at half scale, 44,100 Hz stereo 16-bit, in several containers.
std::string sine_wav();
std::string sine_flac();
std::string sine_mp3();
std::string sine_aac_m4a();
std::string sine_aac_adts();
// Opus from one 48 kHz stereo source, in Ogg (opusenc), and re-muxed without re-encoding into
// WebM and MP4, so the three hold the same packets.
std::string opus_ogg();
std::string opus_webm();
std::string opus_mp4();

// Reads a whole file.
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

}  // namespace nuvra::audio::testing
