// A separation add-on for the tests: it speaks the player's add-on protocol and splits a track
// into three real stems by frequency band (below 300 Hz, 300 to 2,500 Hz, above), with FFT
// filters over the whole track. Beside its program lie what it is told to do and what it saw:
//
//   behaviour      one word (missing: "normal"), see below
//   received.txt   every line it read on standard input, each ended by LF
//   pid            its process id, written at start
//
// Behaviours: normal, slow (phases every 20 ms until cancelled, then "error"), garbage (bad
// lines before the answer), phases-only, crash (abort after a phase), hang (a phase, then waits
// for ever and ignores "cancel"), hang-hard (the same, and SIGTERM too), stderr-flood (64 MiB of
// error output, then the answer), stderr-endless (error output without end, never an answer,
// "cancel" ignored), huge-line (a 17 MiB line), error (an error event), paced (the normal
// analysis with a second between its phases, for eyes that watch them),
// invalid-utf8, done-exit3, info-late (answers "info" after 3 s), unsupported, missing (reports
// 52,428,800 missing bytes), wrong-rate (records stems at twice the input's rate),
// setsid-helper (starts a helper in a session of its own that keeps the output pipes and writes
// its pid to helper.pid, then exits without an answer), leftover (answers, leaving a sleeper in
// its group that closed its pipes; its pid in leftover.pid), mono-stems, short-stem and
// huge-stem (answer "done" for an entry whose stems are written in mono, one stem a byte short,
// one stem 8 GiB long), stderr-warn-flood (20 MiB of WARN lines, then the answer), fds (writes
// what its descriptors above 2 lead to into fds.txt, then the answer as normal), paced-helper (the
// paced analysis, which first starts a helper in a session of its own that keeps the output pipes
// and waits for ever; its pid in helper.pid).
#include <fcntl.h>
#include <fftw3.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

fs::path self_dir;
std::string behaviour = "normal";
std::atomic<bool> cancelled{false};

void out(const std::string& line) {
  std::string l = line + "\n";
  (void)!::write(1, l.data(), l.size());
}

void record(const std::string& line) {
  std::ofstream f(self_dir / "received.txt", std::ios::app | std::ios::binary);
  f << line << '\n';
}

void phase(const std::string& p, uint64_t done, uint64_t total) {
  out(json{{"event", "phase"}, {"phase", p}, {"done", done}, {"total", total}}.dump());
}

void error_event(const std::string& m) { out(json{{"event", "error"}, {"message", m}}.dump()); }

// Reads standard input after the request: every line is recorded, "cancel" sets the flag.
void listen_for_cancel() {
  std::string line;
  while (std::getline(std::cin, line)) {
    record(line);
    if (line == "cancel") cancelled = true;
  }
}

void wait_forever() {
  for (;;) ::pause();
}

// Between two phases of a paced analysis: a second, or less once cancelled.
void pace() {
  if (behaviour != "paced" && behaviour != "paced-helper") return;
  for (int i = 0; i < 50 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<float> read_f32(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<float> v(bytes.size() / 4);
  std::memcpy(v.data(), bytes.data(), v.size() * 4);
  return v;
}

std::vector<int16_t> read_s16(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> v(bytes.size() / 2);
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

int16_t to_s16(float x) {
  const float s = std::round(std::clamp(x, -1.0f, 32767.0f / 32768.0f) * 32768.0f);
  return static_cast<int16_t>(s);
}

void write_s16(const fs::path& p, const std::vector<int16_t>& v) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * 2));
}

// Band-limits one channel to [lo, hi) Hz with an FFT brick wall.
std::vector<float> band(const std::vector<float>& x, double rate, double lo, double hi) {
  const size_t n = x.size();
  if (n == 0) return {};
  std::vector<float> in(x), res(n);
  fftwf_complex* spec = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan f = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.data(), spec, FFTW_ESTIMATE);
  fftwf_execute(f);
  for (size_t k = 0; k <= n / 2; ++k) {
    const double hz = static_cast<double>(k) * rate / static_cast<double>(n);
    if (hz < lo || hz >= hi) spec[k][0] = spec[k][1] = 0;
  }
  fftwf_plan b = fftwf_plan_dft_c2r_1d(static_cast<int>(n), spec, res.data(), FFTW_ESTIMATE);
  fftwf_execute(b);
  for (auto& s : res) s /= static_cast<float>(n);
  fftwf_destroy_plan(f);
  fftwf_destroy_plan(b);
  fftwf_free(spec);
  return res;
}

struct Stem {
  std::string id, kind;
  std::string parent;
  uint32_t hz;
  std::vector<int16_t> data;  // stereo frames
};

void write_entry(const fs::path& entry, const std::string& generation, const std::string& source,
                 uint32_t rate, uint64_t frames, const std::vector<Stem>& stems) {
  const fs::path folder = generation.empty() ? entry : entry / generation;
  json list = json::array();
  uint64_t bytes = 0;
  for (size_t i = 0; i < stems.size(); ++i) {
    write_s16(folder / ("stem-" + std::to_string(i) + ".pcm"), stems[i].data);
    bytes += stems[i].data.size() * 2;
    json s{{"id", stems[i].id}, {"kind", stems[i].kind}};
    s["parent"] = stems[i].parent.empty() ? json() : json(stems[i].parent);
    s["hz"] = stems[i].hz;
    list.push_back(s);
  }
  json a{{"engine", "bands-v1"}, {"path", source}, {"sample_rate", rate}, {"frames", frames},
         {"stems", list}, {"created", 1700000000}, {"bytes", bytes}, {"generation", generation}};
  // The entries that are broken on purpose: the answer still says "done".
  if (!stems.empty()) {
    const fs::path first = folder / "stem-0.pcm";
    if (behaviour == "mono-stems")
      for (size_t i = 0; i < stems.size(); ++i) fs::resize_file(folder / ("stem-" + std::to_string(i) + ".pcm"), frames * 2);
    if (behaviour == "short-stem") fs::resize_file(first, frames * 4 - 1);
    if (behaviour == "huge-stem") fs::resize_file(first, uint64_t{8} << 30);  // sparse
  }
  {
    std::ofstream f(entry / "meta.json.tmp", std::ios::binary | std::ios::trunc);
    f << a.dump();
  }
  fs::rename(entry / "meta.json.tmp", entry / "meta.json");
  out(json{{"event", "done"}, {"analysis", a}}.dump());
}

// A helper out of the add-on's group, as a daemonising tool makes one: a session of its own, the
// add-on's output pipes kept. Its pid is in helper.pid before the add-on goes on.
void start_session_helper() {
  if (::fork() == 0) {
    ::setsid();
    { std::ofstream(self_dir / "helper.pid.tmp") << ::getpid(); }
    fs::rename(self_dir / "helper.pid.tmp", self_dir / "helper.pid");
    wait_forever();
  }
  while (!fs::exists(self_dir / "helper.pid")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int analyze(const json& req) {
  if (behaviour == "paced-helper") start_session_helper();
  const fs::path cache = req["cache_dir"].get<std::string>();
  const std::string key = req["key"];
  const uint32_t rate = req["sample_rate"];
  phase("runtime", 0, 0);
  pace();
  phase("model", 10485760, 104857600);
  pace();
  auto samples = read_f32(req["input"].get<std::string>());
  const size_t frames = samples.size() / 2;
  std::vector<float> left(frames), right(frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = samples[2 * i];
    right[i] = samples[2 * i + 1];
  }
  struct Band {
    const char* id;
    const char* kind;
    double lo, hi;
    uint32_t hz;
  } bands[] = {{"bass", "bass", 0, 300, 100}, {"other", "other", 300, 2500, 1000}, {"vocals", "vocals", 2500, 1e9, 5000}};
  std::vector<Stem> stems;
  for (int b = 0; b < 3; ++b) {
    if (cancelled) {
      error_event("analiza przerwana");
      return 1;
    }
    phase("separate", b, 3);
    pace();
    auto l = band(left, rate, bands[b].lo, bands[b].hi), r = band(right, rate, bands[b].lo, bands[b].hi);
    Stem s{bands[b].id, bands[b].kind, "", bands[b].hz, std::vector<int16_t>(frames * 2)};
    for (size_t i = 0; i < frames; ++i) {
      s.data[2 * i] = to_s16(l[i]);
      s.data[2 * i + 1] = to_s16(r[i]);
    }
    stems.push_back(std::move(s));
  }
  phase("save", 0, 0);
  pace();
  write_entry(cache / key, "", req["source"], behaviour == "wrong-rate" ? rate * 2 : rate, frames, stems);
  return 0;
}

// Split: the stem becomes two sub-groups, the lower and the upper half of its band.
// Merge: the sub-groups of a stem are summed back into it.
int rewrite(const json& req, bool split) {
  const fs::path entry = fs::path(req["cache_dir"].get<std::string>()) / req["key"].get<std::string>();
  std::ifstream f(entry / "meta.json");
  json meta = json::parse(f);
  const std::string gen = meta.value("generation", "");
  const std::string id = req["id"];
  const uint32_t rate = meta["sample_rate"];
  const uint64_t frames = meta["frames"];
  std::vector<Stem> stems;
  for (size_t i = 0; i < meta["stems"].size(); ++i) {
    const auto& d = meta["stems"][i];
    const fs::path file = (gen.empty() ? entry : entry / gen) / ("stem-" + std::to_string(i) + ".pcm");
    stems.push_back({d["id"], d["kind"], d["parent"].is_string() ? d["parent"].get<std::string>() : "",
                     d["hz"].is_number() ? d["hz"].get<uint32_t>() : 0, read_s16(file)});
  }
  std::vector<Stem> next;
  bool found = false;
  if (split) {
    phase("split", 0, 1);
    for (auto& s : stems) {
      if (s.id != id) {
        next.push_back(std::move(s));
        continue;
      }
      found = true;
      std::vector<float> l(frames), r(frames);
      for (size_t i = 0; i < frames; ++i) {
        l[i] = s.data[2 * i] / 32768.0f;
        r[i] = s.data[2 * i + 1] / 32768.0f;
      }
      const double mid = std::max(1.0, s.hz * 1.0);
      for (int part = 0; part < 2; ++part) {
        const double lo = part == 0 ? 0 : mid, hi = part == 0 ? mid : 1e9;
        auto bl = band(l, rate, lo, hi), br = band(r, rate, lo, hi);
        Stem sub{s.id + "." + std::to_string(part + 1), s.kind, s.id, s.hz, std::vector<int16_t>(frames * 2)};
        for (size_t i = 0; i < frames; ++i) {
          sub.data[2 * i] = to_s16(bl[i]);
          sub.data[2 * i + 1] = to_s16(br[i]);
        }
        next.push_back(std::move(sub));
      }
    }
  } else {
    phase("save", 0, 1);
    for (auto& s : stems) {
      if (s.id.rfind(id + ".", 0) != 0) {
        next.push_back(std::move(s));
        continue;
      }
      if (!found) {
        found = true;
        Stem joined{id, s.kind, "", s.hz, std::vector<int16_t>(frames * 2, 0)};
        next.push_back(std::move(joined));
      }
      for (auto& t : next)
        if (t.id == id)
          for (size_t i = 0; i < t.data.size(); ++i)
            t.data[i] = static_cast<int16_t>(std::clamp<int>(t.data[i] + s.data[i], -32768, 32767));
    }
  }
  if (!found) {
    error_event("nie ma ścieżki " + id);
    return 1;
  }
  int n = 1;
  while (fs::exists(entry / ("g" + std::to_string(n)))) ++n;
  write_entry(entry, "g" + std::to_string(n), meta["path"], rate, frames, next);
  return 0;
}

}  // namespace

int main(int, char** argv) {
  std::error_code ec;
  self_dir = fs::canonical("/proc/self/exe", ec).parent_path();
  if (std::ifstream b(self_dir / "behaviour"); b) b >> behaviour;
  { std::ofstream(self_dir / "pid") << ::getpid(); }
  if (behaviour == "hang-hard") ::signal(SIGTERM, SIG_IGN);

  std::string line;
  if (!std::getline(std::cin, line)) return 2;
  record(line);
  std::thread(listen_for_cancel).detach();
  json req;
  try {
    req = json::parse(line);
  } catch (...) {
    error_event("zła prośba");
    return 2;
  }
  std::fprintf(stderr, "INFO prośba %s\n", req["op"].get<std::string>().c_str());
  const std::string op = req["op"];

  if (behaviour == "error") {
    error_event("model się nie wczytał");
    return 0;
  }
  if (behaviour == "phases-only") {
    phase("runtime", 0, 0);
    return 0;
  }
  if (behaviour == "crash") {
    phase("runtime", 0, 0);
    std::abort();
  }
  if (behaviour == "hang" || behaviour == "hang-hard") {
    phase("runtime", 0, 0);
    wait_forever();
  }
  if (behaviour == "huge-line") {
    std::string big(17u << 20, 'x');
    out(big);
    wait_forever();
  }
  if (behaviour == "invalid-utf8") {
    out("{\"event\":\"phase\",\"phase\":\"\xff\xfe\",\"done\":0,\"total\":0}");
    wait_forever();
  }
  if (behaviour == "stderr-flood") {
    std::string chunk(65536, 'e');
    chunk.back() = '\n';
    for (int i = 0; i < 1024; ++i) (void)!::write(2, chunk.data(), chunk.size());
  }
  if (behaviour == "setsid-helper") {
    if (::fork() == 0) {
      ::setsid();
      { std::ofstream(self_dir / "helper.pid") << ::getpid(); }
      wait_forever();
    }
    // The helper has written its pid before the add-on goes.
    while (!fs::exists(self_dir / "helper.pid")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    phase("runtime", 0, 0);
    ::_exit(0);
  }
  if (behaviour == "stderr-warn-flood") {
    const std::string chunk = "WARN zajęty " + std::string(100, 'w') + "\n";
    for (size_t written = 0; written < (20u << 20); written += chunk.size())
      (void)!::write(2, chunk.data(), chunk.size());
  }
  if (behaviour == "fds") {
    std::string seen;  // listed before the file is opened, so it does not list itself
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
      const int fd = std::stoi(e.path().filename().string());
      std::error_code ec;
      const auto target = fs::read_symlink(e.path(), ec).string();
      if (fd > 2 && target.rfind("/proc/", 0) != 0) seen += std::to_string(fd) + " " + target + "\n";
    }
    std::ofstream(self_dir / "fds.txt") << seen;
  }
  if (behaviour == "stderr-endless") {
    const std::string chunk = "WARN still busy " + std::string(200, 'w') + "\n";
    for (;;) (void)!::write(2, chunk.data(), chunk.size());
  }
  if (behaviour == "garbage") {
    out("");
    out("plain text");
    out("[\"phase\",\"runtime\",0]");
    out("{\"event\":\"nope\"}");
    out("{\"event\":\"info\",\"engine\":\"x\",\"supported\":true}");
    out("{\"event\":\"phase\",\"phase\":\"x\",\"done\":-1,\"total\":0}");
    out("{\"event\":\"phase\",\"phase\":\"x\",\"done\":1.5,\"total\":0}");
    out("{} {}");
  }
  if (behaviour == "slow") {
    for (uint64_t i = 0; !cancelled; ++i) {
      phase("separate", i % 100, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_event("analiza przerwana");
    return 1;
  }

  if (op == "info") {
    if (behaviour == "info-late") std::this_thread::sleep_for(std::chrono::seconds(3));
    out(json{{"event", "info"},
             {"engine", "bands-v1"},
             {"supported", behaviour != "unsupported"},
             {"missing_bytes", behaviour == "missing" ? 52428800 : 0}}
            .dump());
    return 0;
  }
  int rc = 0;
  if (op == "analyze") rc = analyze(req);
  else if (op == "split") rc = rewrite(req, true);
  else if (op == "merge") rc = rewrite(req, false);
  else error_event("nieznana prośba");
  if (behaviour == "done-exit3") return 3;
  if (behaviour == "leftover" && ::fork() == 0) {
    // Stays in the add-on's group, holding none of its pipes.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    { std::ofstream(self_dir / "leftover.pid.tmp") << ::getpid(); }
    fs::rename(self_dir / "leftover.pid.tmp", self_dir / "leftover.pid");
    wait_forever();
  }
  if (behaviour == "leftover")
    while (!fs::exists(self_dir / "leftover.pid")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return rc;
}
