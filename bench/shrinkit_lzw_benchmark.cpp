// Expanding compressed NuFX threads: 1 MB of mixed data (English-like
// text, BASIC listings, 6502-like code, zero runs and a little noise), as
// a GS/ShrinkIt LZW/2 thread and as a 16-bit UNIX compress thread, both
// made by the tests' compressors. Reported in bytes of output per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compress/shrinkit_lzw.h"
#include "compress/unix_compress.h"
#include "tests/nufx_builder.h"
#include "tests/unix_compress_encoder.h"

namespace brackwater::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A fixed generator, so every run measures the same bytes.
class Generator {
 public:
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  std::uint32_t state_ = 12345;
};

const Bytes& mixedMegabyte() {
  static const Bytes data = [] {
    static const char* const words[] = {"the ", "disk ", "volume ", "file ", "of ", "and ", "PRODOS ", "catalog ",
                                        "block ", "to ", "a ", "Apple ", "is ", "program ", "in ", "data "};
    Generator random;
    Bytes out;
    constexpr std::size_t kSize = 1u << 20;
    while (out.size() < kSize) {
      switch (random.next() % 5) {
        case 0:  // prose
          for (int i = 0; i < 400; ++i) {
            const std::string word = words[random.next() % 16];
            out.insert(out.end(), word.begin(), word.end());
            if (random.next() % 12 == 0) out.push_back('\r');
          }
          break;
        case 1: {  // a BASIC listing
          for (int line = 10; line < 600; line += 10) {
            const std::string text = std::to_string(line) + " PRINT \"LINE " + std::to_string(random.next() % 97) + "\"\r";
            out.insert(out.end(), text.begin(), text.end());
          }
          break;
        }
        case 2:  // code-like bytes: a few opcodes, small operands
          for (int i = 0; i < 3000; ++i) {
            static const std::uint8_t opcodes[] = {0xA9, 0x8D, 0xAD, 0x20, 0x60, 0xD0, 0xF0, 0x4C, 0xE8, 0xC8};
            out.push_back(opcodes[random.next() % 10]);
            if (random.next() % 3 != 0) out.push_back(static_cast<std::uint8_t>(random.next() % 64));
          }
          break;
        case 3:  // an empty stretch
          out.insert(out.end(), 1000 + random.next() % 3000, 0);
          break;
        default:  // noise (already compressed data, pictures)
          for (int i = 0; i < 1500; ++i) out.push_back(static_cast<std::uint8_t>(random.next()));
          break;
      }
    }
    out.resize(kSize);
    return out;
  }();
  return data;
}

void expandThread(benchmark::State& state, const Bytes& thread, Expansion (*expand)(std::span<const std::uint8_t>,
                                                                                    std::size_t)) {
  const Bytes& data = mixedMegabyte();
  const Expansion check = expand(thread, data.size());
  if (!check.expanded() || check.bytes != data) {
    state.SkipWithError("the thread does not expand to its data");
    return;
  }
  for (auto _ : state) {
    Expansion expansion = expand(thread, data.size());
    benchmark::DoNotOptimize(expansion.bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_ExpandLzw2Thread(benchmark::State& state) {
  static const Bytes thread = testing::nufx::compressLzw2(mixedMegabyte());
  expandThread(state, thread, expandLzw2);
}
BENCHMARK(BM_ExpandLzw2Thread)->Unit(benchmark::kMillisecond);

void BM_ExpandUnixCompress16Thread(benchmark::State& state) {
  static const Bytes thread = testing::compressUnix(mixedMegabyte(), {.widest = 16});
  expandThread(state, thread, [](std::span<const std::uint8_t> stream, std::size_t length) {
    return expandUnixCompress(stream, length, 16);
  });
}
BENCHMARK(BM_ExpandUnixCompress16Thread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brackwater::bench
