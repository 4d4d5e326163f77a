// SHA-256 of a file's data, as `ls --hash` takes it for every file: 64 KiB
// of patterned bytes, by the fastest block function the processor has and by
// the portable one; bytes hashed per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "compress/sha256.h"

namespace brackwater::bench {
namespace {

const std::vector<std::uint8_t>& patternedBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> data(64 * 1024);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
    return data;
  }();
  return bytes;
}

void hashBytes(benchmark::State& state, Sha256::Engine engine, std::size_t length) {
  const std::vector<std::uint8_t>& bytes = patternedBytes();
  Sha256 hash(engine);
  for (auto _ : state) {
    hash.update({bytes.data(), length});
    auto digest = hash.finish();
    benchmark::DoNotOptimize(digest.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void BM_Sha256(benchmark::State& state) {
  if (!Sha256::usesShaInstructions()) state.SetLabel("no SHA instructions: portable");
  hashBytes(state, Sha256::Engine::Fastest, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_Sha256)->Arg(256)->Arg(64 * 1024);

void BM_Sha256Portable(benchmark::State& state) {
  hashBytes(state, Sha256::Engine::Portable, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_Sha256Portable)->Arg(256)->Arg(64 * 1024);

}  // namespace
}  // namespace brackwater::bench
