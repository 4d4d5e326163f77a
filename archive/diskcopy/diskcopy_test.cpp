// DiskCopy 4.2 images written by the tests' builder from named fields: the
// checksum against worked examples, the blocks of every Apple II disk size
// handed back in block order, checksum mismatches noted with the image
// still read, and headers or sizes that cannot be an image refused.

#include "archive/diskcopy/diskcopy.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/diskcopy_builder.h"

namespace brackwater::diskcopy {
namespace {

using testing::buildDiskCopy;
using testing::DiskCopyFields;

// count blocks in which byte i is the block number plus i * 13, modulo 256, so each byte differs
// by one from the same byte of the next block.
std::vector<std::uint8_t> blocksOf(std::uint32_t count) {
  std::vector<std::uint8_t> bytes(count * kBlockLength);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / kBlockLength + i * 13);
  return bytes;
}

TEST(DiskCopy, ChecksumAddsBigEndianWordsAndRotatesRight) {
  // Two words of 0xFFFF, then zeros: 0xFFFF rotates to 0x80007FFF, adding 0xFFFF gives 0x80017FFE,
  // rotating gives 0x4000BFFF, and 254 zero words rotate it right 254 times, which is left by 2:
  // 0x2FFFD.
  std::vector<std::uint8_t> carries(512, 0);
  std::fill_n(carries.begin(), 4, 0xFF);
  // Only the second word is 1: rotated once it is 0x80000000, and the 254 zero words after it
  // bring it round to 2.
  std::vector<std::uint8_t> second(512, 0);
  second[3] = 1;
  EXPECT_EQ(checksumOf(std::vector<std::uint8_t>(1024, 0)), 0u);
  EXPECT_EQ(checksumOf(std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}), 0x2FC9u);
  EXPECT_EQ(checksumOf(second), 2u);
  EXPECT_EQ(checksumOf(carries), 0x2FFFDu);
}

TEST(DiskCopy, HandsBackTheBlocksOfEveryAppleDiskSize) {
  struct Case {
    std::uint32_t blocks;
    std::uint8_t diskFormat;
    std::uint8_t formatByte;
    bool tags;
  };
  // The three sizes readImage accepts, with tags on the 1,600-block disk only.
  for (const Case& c : {Case{800, 0, 0x12, false}, Case{1600, 1, 0x24, true}, Case{2880, 3, 0x22, false}}) {
    DiskCopyFields fields{.name = "ProDOS Disk", .blocks = blocksOf(c.blocks), .diskFormat = c.diskFormat,
                          .formatByte = c.formatByte};
    if (c.tags) fields.tags = std::vector<std::uint8_t>(12 * c.blocks, 0x5A);
    const std::vector<std::uint8_t> file = buildDiskCopy(fields);
    ASSERT_TRUE(hasHeader(file));
    const Image image = readImage(file);
    EXPECT_EQ(image.outcome, Image::Outcome::Read) << c.blocks;
    EXPECT_TRUE(image.notes.empty()) << c.blocks;
    EXPECT_EQ(image.name, "ProDOS Disk");
    EXPECT_EQ(image.blockCount, c.blocks);
    EXPECT_EQ(image.diskFormat, c.diskFormat);
    EXPECT_EQ(image.formatByte, c.formatByte);
    EXPECT_EQ(image.blocks, fields.blocks) << c.blocks;
  }
}

TEST(DiskCopy, NotesWrongChecksumsAndRefusesWhatCannotBeAnImage) {
  const std::vector<std::uint8_t> disk = blocksOf(1600);
  const std::vector<std::uint8_t> tags(12 * 1600, 7);
  // One byte short of the data the header claims.
  std::vector<std::uint8_t> cut = buildDiskCopy({.blocks = disk});
  cut.resize(cut.size() - 1);
  using O = Image::Outcome;
  using K = Note::Kind;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    O outcome;
    std::vector<K> notes;
  };
  // A name length of 64, no 01 00 at 0x52, a data size of zero or not a multiple of 512, or a tag
  // size not a multiple of 12 fail the header test. Sizes that pass it but run past the file,
  // 0xFFFFFE00 among them, are SizesPastFile, and 1,440 blocks are OtherDiskSize. With no tags the
  // computed tag sum is 0, so a stored 1 is still a mismatch.
  const std::vector<Case> cases = {
      {"a wrong data checksum", buildDiskCopy({.blocks = disk, .dataChecksum = 0x12345678}), O::Read,
       {K::DataChecksumWrong}},
      {"a wrong tag checksum", buildDiskCopy({.blocks = disk, .tags = tags, .tagChecksum = 1}), O::Read,
       {K::TagChecksumWrong}},
      {"a tag checksum with no tags", buildDiskCopy({.blocks = disk, .tagChecksum = 1}), O::Read,
       {K::TagChecksumWrong}},
      {"both wrong", buildDiskCopy({.blocks = disk, .tags = tags, .dataChecksum = 0, .tagChecksum = 0}), O::Read,
       {K::DataChecksumWrong, K::TagChecksumWrong}},
      {"the data cut short", cut, O::SizesPastFile, {}},
      {"tags past the end", buildDiskCopy({.blocks = disk, .tagSize = 1200}), O::SizesPastFile, {}},
      {"an absurd data size", buildDiskCopy({.blocks = disk, .dataSize = 0xFFFFFE00}), O::SizesPastFile, {}},
      {"a 720 KB disk", buildDiskCopy({.blocks = blocksOf(1440)}), O::OtherDiskSize, {}},
      {"a name of 64", buildDiskCopy({.blocks = disk, .nameLength = 64}), O::NotDiskCopy, {}},
      {"no 01 00", buildDiskCopy({.blocks = disk, .privateWord = 0}), O::NotDiskCopy, {}},
      {"no data", buildDiskCopy({}), O::NotDiskCopy, {}},
      {"a data size of part of a block", buildDiskCopy({.blocks = disk, .dataSize = 1000}), O::NotDiskCopy, {}},
      {"a tag size of part of a block", buildDiskCopy({.blocks = disk, .tagSize = 13}), O::NotDiskCopy, {}},
      {"shorter than a header", std::vector<std::uint8_t>(0x53, 0), O::NotDiskCopy, {}},
  };
  for (const Case& c : cases) {
    const Image image = readImage(c.file);
    EXPECT_EQ(image.outcome, c.outcome) << c.what;
    std::vector<K> kinds;
    for (const Note& note : image.notes) kinds.push_back(note.kind);
    EXPECT_EQ(kinds, c.notes) << c.what;
    // Blocks are handed back exactly when the outcome is Read, whatever the notes.
    EXPECT_EQ(image.blocks.empty(), c.outcome != O::Read) << c.what;
  }
  const Image wrong = readImage(buildDiskCopy({.blocks = disk, .dataChecksum = 0x12345678}));
  EXPECT_EQ(wrong.notes[0].stored, 0x12345678u);
  // The note carries both sums, the computed one taken over the data alone.
  EXPECT_EQ(wrong.notes[0].computed, checksumOf(disk));
  EXPECT_EQ(wrong.blocks, disk) << "the blocks are read all the same";
}

}  // namespace
}  // namespace brackwater::diskcopy
