// The libFuzzer entry of one fuzz target: the check named by FLOWSIM_FUZZ_CHECK
// (set per target by fuzz/CMakeLists.txt), stopping at the first input that
// breaks its property.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = flowsim::fuzz::FLOWSIM_FUZZ_CHECK(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "fuzz check failed: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
