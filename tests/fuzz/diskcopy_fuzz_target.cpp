// The libFuzzer entry point for DiskCopy 4.2 images: with bit 0 of the
// first byte set, the rest is padded with zeros to the length its header
// claims (at most a 1,440 KB disk and its tags), so that small inputs reach
// the blocks; else the rest is the file as it is. Checks what the reader
// promises; a broken promise aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "archive/diskcopy/diskcopy.h"

namespace {

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

constexpr std::size_t kLargestPadded = 0x54 + 2880 * (512 + 12);

void exercise(std::span<const std::uint8_t> file) {
  using brackwater::diskcopy::Image;
  const Image image = brackwater::diskcopy::readImage(file);
  require((image.outcome == Image::Outcome::NotDiskCopy) != brackwater::diskcopy::hasHeader(file),
          "every file that passes the header test is read or refused");
  require(image.name.size() <= 63, "names are at most 63 bytes");
  if (image.outcome != Image::Outcome::Read) {
    require(image.blocks.empty(), "no blocks unless read");
    return;
  }
  require(image.blockCount == 800 || image.blockCount == 1600 || image.blockCount == 2880, "an Apple II disk's size");
  require(image.blocks.size() == std::size_t{image.blockCount} * 512, "the blocks are all there");
  require(0x54 + image.blocks.size() + image.tagSize <= file.size(), "the blocks and tags fit the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if ((data[0] & 1) == 0 || rest.size() < 0x54) {
    exercise(rest);
    return 0;
  }
  auto word = [&](std::size_t at) {
    return std::size_t{rest[at]} << 24 | std::size_t{rest[at + 1]} << 16 | std::size_t{rest[at + 2]} << 8 | rest[at + 3];
  };
  const std::size_t claimed = 0x54 + word(0x40) + word(0x44);
  std::vector<std::uint8_t> padded(rest.begin(), rest.end());
  if (claimed > padded.size() && claimed <= kLargestPadded) padded.resize(claimed, 0);
  exercise(padded);
  return 0;
}
