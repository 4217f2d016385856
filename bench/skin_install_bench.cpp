// Installs one skin package the way the options window's install does (the package read with its
// limits, the files written through the hidden folder and renamed into place), again and again,
// so bench/skin_install.py can time it beside `unzip -q` of the same file. The installed folder
// is removed between runs, outside the timing. Prints the run times in milliseconds, one a line.
//
//   skin_install_bench PACKAGE.zip DATA_FOLDER RUNS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/app.h"
#include "platform/fake/fake_framework.h"
#include "skins/skin_install.h"
#include "skins/skins.h"
#include "unpack/staging.h"

int main(int argc, char** argv) {
  using namespace nuvra;
  if (argc != 4) {
    std::fprintf(stderr, "usage: skin_install_bench PACKAGE.zip DATA_FOLDER RUNS\n");
    return 2;
  }
  ::setenv("XDG_DATA_HOME", argv[2], 1);
  const int runs = std::atoi(argv[3]);
  platform::FakeFramework fw;
  App app{fw};
  app.manage(std::make_shared<Skins>());
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto files = skins::read_skin_zip(argv[1]);
    if (!files) {
      std::fprintf(stderr, "%s\n", files.error().c_str());
      return 1;
    }
    auto installed = skins::install_skin_files(app, *files, false);
    if (!installed) {
      std::fprintf(stderr, "%s\n", installed.error().c_str());
      return 1;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    std::fflush(stdout);
    (void)unpack::remove_tree(*installed->folder);
  }
  return 0;
}
