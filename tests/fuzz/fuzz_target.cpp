// The libFuzzer entry point: one whole run of the program per input, with
// every promise checked afterwards (tests/fuzz/fuzz_run.h).

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brackwater::fuzzing::runOnFuzzInput(data, size);
  return 0;
}
