// make_binary2_seeds DIR, make_diskcopy_seeds DIR: write seeds made by the
// tests' builders for the Binary II and SQueeze target or the DiskCopy 4.2
// target (the build names which: ARCHIVE_SEEDS is "binary2" or "diskcopy"),
// each with the target's leading layout byte.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary2_builder.h"
#include "tests/diskcopy_builder.h"
#include "tests/squeeze_builder.h"

namespace {

using namespace brackwater::testing;

// Writes the target's layout byte and then the body. The stream's state is checked only at the
// end, so a file that cannot be opened or written returns false.
bool write(const std::string& path, std::uint8_t layout, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(layout));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Twenty copies of a 40-byte three-line program (8 + 21 + 11 bytes), then 300 bytes of 0x90 and
// 700 zeros. That is 1,800 bytes, with runs for the squeezer to collapse.
std::vector<std::uint8_t> text() {
  const std::string words = "10 HOME\r20 PRINT \"BINARY II\"\r30 GOTO 20\r";
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 20; ++i) bytes.insert(bytes.end(), words.begin(), words.end());
  bytes.insert(bytes.end(), 300, 0x90);
  bytes.insert(bytes.end(), 700, 0);
  return bytes;
}

bool binary2Seeds(const std::string& dir) {
  const std::vector<std::uint8_t> data = text();
  // Each seed is written before its result is joined with && ok, so one failed write never skips
  // the seeds after it.
  bool ok = write(dir + "/archive.bny", 0,
                  buildBinary2({{.name = "HELLO", .fileType = 0xFC, .auxType = 0x0801, .data = data},
                                {.name = "DIR", .eof = 512, .directory = true},
                                {.name = "DIR/NOTES", .fileType = 0x04, .data = data, .squeezed = true},
                                {.name = "GHOST", .data = {1, 2, 3}, .phantom = true},
                                {.name = "DOS", .data = {4}, .nativeName = "DOS NAME", .operatingSystem = 1}}));
  ok = write(dir + "/one-image.bny", 0,
             buildBinary2({{.name = "GAME.DSK", .data = std::vector<std::uint8_t>(4096, 0xEE)}})) && ok;
  std::vector<std::uint8_t> stream = squeezeStream(data);
  // The bare stream is preceded by the data's size as two little-endian bytes, so 1,800 (0x0708)
  // becomes 0x08, 0x07.
  stream.insert(stream.begin(), {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size() >> 8)});
  ok = write(dir + "/stream.sq", 1, stream) && ok;
  ok = write(dir + "/file.qq", 2, squeezeFile(data, {.name = "NOTES"})) && ok;
  return ok;
}

bool diskcopySeeds(const std::string& dir) {
  std::vector<std::uint8_t> blocks(800 * 512, 0);
  // Every 97th byte takes the low byte of its own offset, so the 409,600 bytes of 800 blocks are
  // not all zero.
  for (std::size_t i = 0; i < blocks.size(); i += 97) blocks[i] = static_cast<std::uint8_t>(i);
  bool ok = write(dir + "/400k.dc", 0, buildDiskCopy({.name = "Disk", .blocks = blocks, .diskFormat = 0, .formatByte = 0x12}));
  std::vector<std::uint8_t> header = buildDiskCopy({.name = "Big", .blocks = std::vector<std::uint8_t>(1600 * 512, 0),
                                                    .tags = std::vector<std::uint8_t>(1600 * 12, 0)});
  // Keeps only the first 0x54 + 1024 = 1,108 bytes of the 819,200 block bytes and 19,200 tag
  // bytes.
  header.resize(0x54 + 1024);
  ok = write(dir + "/800k-padded.dc", 1, header) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // ARCHIVE_SEEDS comes from the build; any value but "binary2" selects the DiskCopy seeds.
  const std::string kind = ARCHIVE_SEEDS;
  // A wrong argument count exits with 2, and a failed write exits with 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_%s_seeds DIR\n", kind.c_str());
    return 2;
  }
  const bool ok = kind == "binary2" ? binary2Seeds(argv[1]) : diskcopySeeds(argv[1]);
  if (!ok) {
    std::fprintf(stderr, "make_%s_seeds: cannot write into %s\n", kind.c_str(), argv[1]);
    return 1;
  }
  return 0;
}
