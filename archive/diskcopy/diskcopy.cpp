/*
 * Reads a DiskCopy 4.2 image in a fixed order: the header test, then whether the data and tags the
 * header claims fit in the file, then whether the block count is one an Apple II disk has. Each
 * failure ends the read with its own outcome and no blocks. Only past all three are the data and
 * tag checksums compared, each mismatch adding a note, and the data copied out as the blocks.
 */
#include "archive/diskcopy/diskcopy.h"

namespace brackwater::diskcopy {
namespace {

// The largest name length byte 0 may give.
constexpr std::size_t kLongestName = 63;
constexpr std::size_t kTagsPerBlock = 12;
// The tags' checksum leaves out the first block's tags, as old DiskCopy did.
constexpr std::size_t kTagsLeftOut = 12;

// The 32-bit big-endian value at `at`; the caller keeps at + 3 inside the span.
std::uint32_t bigLong(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// 800, 1,600 and 2,880 blocks of 512 bytes are 400 KB, 800 KB and 1,440 KB.
bool appleDiskBlocks(std::uint32_t blocks) { return blocks == 800 || blocks == 1600 || blocks == 2880; }

}  // namespace

bool hasHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderLength) return false;
  const std::uint32_t dataSize = bigLong(bytes, 0x40);
  const std::uint32_t tagSize = bigLong(bytes, 0x44);
  return bytes[0] <= kLongestName && bytes[0x52] == 0x01 && bytes[0x53] == 0x00 && dataSize != 0 &&
         dataSize % kBlockLength == 0 && tagSize % kTagsPerBlock == 0;
}

std::uint32_t checksumOf(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  // Bytes pair from the start, high byte first, and an odd last byte is left out. Example: 12 34
  // 56 78 gives 0x1234, rotated to 0x091A, plus 0x5678 is 0x5F92, rotated to 0x2FC9.
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    sum += static_cast<std::uint32_t>(bytes[at] << 8 | bytes[at + 1]);
    sum = sum >> 1 | sum << 31;
  }
  return sum;
}

Image readImage(std::span<const std::uint8_t> bytes) {
  Image image;
  if (!hasHeader(bytes)) return image;
  image.name.assign(bytes.begin() + 1, bytes.begin() + 1 + bytes[0]);
  image.dataSize = bigLong(bytes, 0x40);
  image.tagSize = bigLong(bytes, 0x44);
  image.diskFormat = bytes[0x50];
  image.formatByte = bytes[0x51];
  image.blockCount = image.dataSize / kBlockLength;
  // Summed in 64 bits so that a data size such as 0xFFFFFE00, which passes the header test, cannot
  // wrap round and seem to fit.
  const std::uint64_t needed = std::uint64_t{kHeaderLength} + image.dataSize + image.tagSize;
  if (needed > bytes.size()) {
    image.outcome = Image::Outcome::SizesPastFile;
    return image;
  }
  if (!appleDiskBlocks(image.blockCount)) {
    image.outcome = Image::Outcome::OtherDiskSize;
    return image;
  }
  const std::span<const std::uint8_t> data = bytes.subspan(kHeaderLength, image.dataSize);
  const std::span<const std::uint8_t> tags = bytes.subspan(kHeaderLength + image.dataSize, image.tagSize);
  const std::uint32_t dataStored = bigLong(bytes, 0x48);
  const std::uint32_t dataComputed = checksumOf(data);
  if (dataStored != dataComputed) image.notes.push_back({Note::Kind::DataChecksumWrong, dataStored, dataComputed});
  const std::uint32_t tagStored = bigLong(bytes, 0x4C);
  // With 12 or fewer tag bytes nothing is left after the first block's tags, so the computed sum
  // is 0 and any other stored value is a mismatch.
  const std::uint32_t tagComputed = tags.size() > kTagsLeftOut ? checksumOf(tags.subspan(kTagsLeftOut)) : 0;
  if (tagStored != tagComputed) image.notes.push_back({Note::Kind::TagChecksumWrong, tagStored, tagComputed});
  image.blocks.assign(data.begin(), data.end());
  image.outcome = Image::Outcome::Read;
  return image;
}

}  // namespace brackwater::diskcopy
