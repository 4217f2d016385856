// Verifying an add-on package as the installer does (SHA-256 against the catalogue's checksum,
// then the Ed25519 signature over the exact bytes). The installer verifies a download it already
// holds in memory, so the verification is timed over the bytes in memory; reading the file into
// memory first is timed apart, so that the whole road from the file can be set beside sha256sum
// too. Run by bench/plugin_verify.py beside sha256sum of the same file.
//
// Usage: plugin_verify_bench FILE  → prints, in seconds: the wall time of reading the file, the
// wall and CPU time of the verification, and the wall time of both.
#include <sodium.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "plugins/package_check.h"
#include "unpack/checksum.h"

namespace {

// The whole file in one buffer of its size, as a download holds it.
std::string read_all(const char* path) {
  std::string out;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0 || ::fstat(fd, &st) != 0) return out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string base64(const unsigned char* bytes, std::size_t n) {
  std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, n, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || sodium_init() < 0) {
    std::fprintf(stderr, "usage: plugin_verify_bench FILE\n");
    return 2;
  }
  // The catalogue's side, not timed: the checksum and a signature by a key made for the run.
  const std::string signed_bytes = read_all(argv[1]);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
  crypto_sign_keypair(pk, sk);
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(signed_bytes.data()), signed_bytes.size(), sk);
  const std::string sum = nuvra::unpack::sha256_hex(signed_bytes);
  const std::string key = base64(pk, sizeof pk), signature = base64(sig, sizeof sig);

  using clock = std::chrono::steady_clock;
  const auto seconds = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  const auto t0 = clock::now();
  const std::string package = read_all(argv[1]);
  const auto t1 = clock::now();
  const double cpu0 = cpu_seconds();
  auto r = nuvra::plugins::verify_package(package, sum, signature, key);
  const double cpu = cpu_seconds() - cpu0;
  const auto t2 = clock::now();
  if (!r) {
    std::fprintf(stderr, "verification failed: %s\n", r.error().c_str());
    return 1;
  }
  std::printf("%.4f %.4f %.4f %.4f\n", seconds(t0, t1), seconds(t1, t2), cpu, seconds(t0, t2));
  return 0;
}
