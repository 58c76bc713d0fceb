// The fuzz targets' stored inputs replayed as ordinary test inputs: the seed
// corpora (fuzz/corpus/TARGET) and every input that ever found a fault
// (fuzz/found/TARGET) must keep each target's property, in every build.
#include "fuzz/fuzz_checks.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.hpp"

namespace flowsim {
namespace {

TEST(FuzzInputs, EveryStoredInputKeepsItsTargetsProperty) {
  const struct {
    const char* target;
    std::string (*check)(std::string_view);
  } targets[] = {
      {"setup_file", fuzz::check_setup_file},     {"restart_file", fuzz::check_restart_file},
      {"key_script", fuzz::check_key_script},     {"number", fuzz::check_number},
      {"picture_file", fuzz::check_picture_file}, {"solver", fuzz::check_solver},
  };
  for (const auto& t : targets) {
    int inputs = 0;
    for (const char* kind : {"corpus", "found"}) {
      const auto dir = testing::source_dir() / "fuzz" / kind / t.target;
      if (!std::filesystem::is_directory(dir))
        continue;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(t.check(testing::read_file(entry.path())), "") << entry.path();
        ++inputs;
      }
    }
    EXPECT_GT(inputs, 0) << "no stored inputs for " << t.target;
  }
}

}  // namespace
}  // namespace flowsim
