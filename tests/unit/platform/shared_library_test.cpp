/*
 * Runs the library loader against the system's real math library and against names that do not
 * exist, so success and failure both go through the platform. Opening and lookup share one text
 * argument that carries the reason for a failure, while the load-once holder keeps its loader's
 * text as the answer.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace nuvra::platform {
namespace {

TEST(SharedLibrary, OpensTheFirstNameThatLoadsAndSaysWhyNoneDid) {
  std::string why;
  EXPECT_NE(open_library({"libnuvra-absent.so.1", "libm.so.6"}, why), nullptr);
  EXPECT_TRUE(why.empty()) << why;

  EXPECT_EQ(open_library({"libnuvra-absent.so.1", "libnuvra-absent.so.2"}, why), nullptr);
  EXPECT_NE(why.find("libnuvra-absent.so.1"), std::string::npos) << why;
  EXPECT_NE(why.find("libnuvra-absent.so.2"), std::string::npos) << why;
}

TEST(SharedLibrary, ResolvesFunctionsAndNamesTheMissingOne) {
  std::string why;
  void* libm = open_library({"libm.so.6"}, why);
  ASSERT_NE(libm, nullptr) << why;
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(resolve_function(libm, "cos", cosine, why)) << why;
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

  // cosine still holds the address found above, so the null check below shows that a failed lookup
  // clears the pointer.
  EXPECT_FALSE(resolve_function(libm, "nuvra_no_such_function", cosine, why));
  EXPECT_EQ(cosine, nullptr);
  EXPECT_NE(why.find("nuvra_no_such_function"), std::string::npos) << why;
}

struct Table {
  int value = 0;
};
// Lives outside the tests because the loaders capture nothing: the unary plus turns them into
// plain function pointers. It is shared between tests, so it is reset before each holder is tried.
std::atomic<int> loads{0};

TEST(SharedLibrary, LoadsOnceForAllThreadsAndKeepsTheFirstAnswer) {
  loads = 0;
  LoadedOnce<Table> filled(+[](Table& t) -> std::string {
    ++loads;
    t.value = 42;
    return {};
  });
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { EXPECT_TRUE(filled.ensure().empty()); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(filled.table().value, 42);

  loads = 0;
  LoadedOnce<Table> missing(+[](Table&) -> std::string {
    ++loads;
    return "nie mogę wczytać biblioteki";
  });
  EXPECT_EQ(missing.ensure(), "nie mogę wczytać biblioteki");
  EXPECT_EQ(missing.ensure(), "nie mogę wczytać biblioteki");  // not tried again
  EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace nuvra::platform
