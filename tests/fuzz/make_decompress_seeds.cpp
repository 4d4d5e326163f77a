// make_decompress_seeds DIR: writes seeds for the decompressors' target,
// one stream per decompressor and data shape from the tests' own
// compressors, each behind its kind byte and three length bytes.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/nufx_builder.h"
#include "tests/squeeze_builder.h"
#include "tests/unix_compress_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace brackwater::testing;

// Writes the kind byte, then the uncompressed length as three little-endian bytes, then the
// stream. For example, 12,000 (0x002EE0) is written as E0 2E 00. Lengths of 2^24 or more lose
// their high bits.
bool write(const std::string& path, std::uint8_t kind, std::size_t length, const Bytes& stream) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(kind));
  for (int i = 0; i < 3; ++i) out.put(static_cast<char>(length >> (8 * i)));
  out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  return static_cast<bool>(out);
}

// Forty copies of a 39-byte program (8 + 20 + 11 bytes), then 600 bytes of 0xDB and 3,000 zeros.
// That is 5,160 bytes mixing text with long runs.
Bytes text() {
  const std::string words = "10 HOME\r20 PRINT \"SHRINKIT\"\r30 GOTO 20\r";
  Bytes bytes;
  for (int i = 0; i < 40; ++i) bytes.insert(bytes.end(), words.begin(), words.end());
  bytes.insert(bytes.end(), 600, 0xDB);
  bytes.insert(bytes.end(), 3000, 0);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_decompress_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The single byte gives each decompressor its smallest non-empty stream.
  const std::vector<std::pair<const char*, Bytes>> shapes = {
      {"text", text()}, {"varied", nufx::varied(12000, 40)}, {"byte", Bytes{0x41}}};
  bool ok = true;
  // Every shape goes through all seven compressors under kinds 0 to 6. The file extension only
  // keeps the names apart.
  for (const auto& [shape, data] : shapes) {
    const std::string name = dir + "/" + shape;
    ok = write(name + ".sq", 0, data.size(), squeezeStream(data)) && ok;
    ok = write(name + ".lzw1", 1, data.size(), nufx::compressLzw1(data)) && ok;
    ok = write(name + ".lzw2", 2, data.size(), nufx::compressLzw2(data)) && ok;
    ok = write(name + ".z12", 3, data.size(), compressUnix(data, {.widest = 12})) && ok;
    ok = write(name + ".z16", 4, data.size(), compressUnix(data, {.widest = 16})) && ok;
    ok = write(name + ".zlib", 5, data.size(), nufx::compressZlib(data)) && ok;
    ok = write(name + ".bz2", 6, data.size(), nufx::compressBzip2(data)) && ok;
  }
  // Without block mode: no clear codes, 256 an ordinary entry.
  const Bytes varied = nufx::varied(12000, 40);
  // This seed reuses kind 3, as the block-mode .z12 seeds do, so only the stream's encoding
  // differs.
  ok = write(dir + "/varied-no-clear.z12", 3, varied.size(), compressUnix(varied, {.widest = 12, .blockMode = false})) && ok;
  // One message covers every failed write, and the exit status is 1.
  if (!ok) std::fprintf(stderr, "make_decompress_seeds: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
