// The bitmap against the blocks the tree reaches.

#include "fs/prodos/usage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "fs/prodos/memory_blocks.h"
#include "tests/prodos_builder.h"
#include "tests/prodos_sources.h"

namespace brackwater::prodos {
namespace {

using namespace brackwater::testing::prodos;

// Reads the tree and checks usage over the built image; value() assumes the tree reads without
// error, so only undamaged trees or damage the reader tolerates can go through this helper.
Usage usageOf(const BuiltVolume& built) {
  const BlockImageSource source(built.image);
  return checkUsage(source, readTree(source).value());
}

TEST(ProdosUsage, ConsistentVolumesHaveNoFindings) {
  // 280 and 1600 blocks fit in one bitmap block of 4096 bits; 65535 needs 16, so the check is made
  // across bitmap blocks too.
  for (std::uint32_t total : {280u, 1600u, 65535u}) {
    const BuiltVolume built = buildVolume(everyKindOfFile(total));
    const Usage usage = usageOf(built);
    EXPECT_TRUE(usage.findings.empty()) << total;
    // With no findings, the bitmap's free count must equal the blocks no claim reaches: every
    // claimed block marked used and every other one free.
    const auto used = static_cast<std::uint32_t>(
        std::count_if(usage.claims.begin(), usage.claims.end(),
                      [](const BlockClaim& c) { return c.use != BlockUse::Unclaimed; }));
    EXPECT_EQ(usage.bitmap.freeBlocks, total - used) << total;
  }
  const BuiltVolume built = buildVolume(everyKindOfFile());
  const Usage usage = usageOf(built);
  // Blocks 0, 2 and 6 are fixed by where the builder lays out the boot, volume directory and
  // bitmap blocks; the rest are looked up by file.
  EXPECT_EQ(usage.claims[0].use, BlockUse::Boot);
  EXPECT_EQ(usage.claims[2].use, BlockUse::VolumeDirectory);
  EXPECT_EQ(usage.claims[6].use, BlockUse::Bitmap);
  EXPECT_EQ(usage.claims[built.placed.at("One/TWO").keyBlock].use, BlockUse::Directory);
  EXPECT_EQ(usage.claims[built.placed.at("TREE").keyBlock].use, BlockUse::MasterIndex);
  EXPECT_EQ(usage.claims[built.placed.at("Sapling.Bin").keyBlock].use, BlockUse::Index);
  EXPECT_EQ(usage.claims[built.placed.at("Forked").keyBlock].use, BlockUse::ExtendedKey);
  const BlockClaim data = usage.claims[built.placed.at("HELLO").keyBlock];
  EXPECT_EQ(data.use, BlockUse::Data);
  EXPECT_EQ(data.entry, 0);
}

TEST(ProdosUsage, FindsWhatDisagrees) {
  struct Case {
    const char* what;
    std::function<void(BuiltVolume&)> damage;
    std::vector<Fault> findings;
  };
  // Blocks of the sample volume as the builder lays it out.
  const BuiltVolume plain = buildVolume(everyKindOfFile());
  // Taken from an undamaged build; each case below rebuilds the volume, so these block numbers
  // hold only because the builder lays out the same sample the same way every time.
  const std::uint16_t hello = plain.placed.at("HELLO").keyBlock;
  const std::uint16_t saplingIndex = plain.placed.at("Sapling.Bin").keyBlock;
  // blocks[0] is the sapling's index (its key block), so blocks[1] is the first data block it
  // names.
  const std::uint16_t saplingFirst = plain.placed.at("Sapling.Bin").blocks[1];
  const std::uint16_t lastUsed = plain.placed.at("Forked").blocks.back();
  // Adjacent damage is merged: freeing HELLO's key block and the one after gives a single
  // UsedButFree at `hello` counting 2. Pointing the sapling's first index slot at HELLO makes
  // `hello` claimed twice and leaves the sapling's old first block marked used with no claimant.
  const Case cases[] = {
      {"used blocks marked free", [&](BuiltVolume& v) { setBitmapFree(v, hello, true), setBitmapFree(v, hello + 1, true); },
       {{FaultKind::UsedButFree, hello, "", 2, 0, {}}}},
      {"free block marked used", [&](BuiltVolume& v) { setBitmapFree(v, 270, false); },
       {{FaultKind::UnclaimedButUsed, 270, "", 1, 0, {}}}},
      {"index shares a block with another file",
       [&](BuiltVolume& v) { setIndexPointer(v, saplingIndex, 0, hello); },
       {{FaultKind::ClaimedTwice, hello, "HELLO", 2, 0, {"Sapling.Bin"}},
        {FaultKind::UnclaimedButUsed, saplingFirst, "", 1, 0, {}}}},
      {"blocks used too high", [](BuiltVolume& v) { v.entry("LOCKED")[0x13] = 4; },
       {{FaultKind::BlocksUsedWrong, 2, "LOCKED", 4, 1, {}}}},
      {"index pointer off the volume",
       [&](BuiltVolume& v) { setIndexPointer(v, saplingIndex, 20, 300); },
       {{FaultKind::PointerOffVolume, saplingIndex, "Sapling.Bin", 300, 0, {}}}},
      {"master index past 128 pointers",
       [&](BuiltVolume& v) { setIndexPointer(v, v.placed.at("TREE").keyBlock, 200, lastUsed + 1),
                             setBitmapFree(v, lastUsed + 1, false); },
       {{FaultKind::StorageTypeWrong, plain.placed.at("TREE").keyBlock, "TREE", 200, 0, {}},
        {FaultKind::UnclaimedButUsed, static_cast<std::uint32_t>(lastUsed + 1), "", 1, 0, {}}}},
  };
  // Each case damages a fresh volume so that one case's damage never shows up in another's
  // findings.
  for (const Case& c : cases) {
    BuiltVolume built = buildVolume(everyKindOfFile());
    c.damage(built);
    EXPECT_EQ(usageOf(built).findings, c.findings) << c.what;
  }
}

TEST(ProdosUsage, ASubdirectoryInBlockOneIsItsOnlyClaimant) {
  BuiltVolume built = buildVolume(volume("V", 280, {directory("SUB", {file("F", pattern(10, 1))})}));
  const std::uint16_t key = built.placed.at("SUB").keyBlock;
  // A block is 512 bytes; the whole directory key block, header included, moves to block 1.
  std::copy(built.block(key), built.block(key) + 512, built.block(1));
  // Only the low byte of SUB's key pointer is written, so this relies on the high byte already
  // being 0.
  built.entry("SUB")[0x11] = 1;
  // The first entry starts 4 bytes into the block and follows the 0x27-byte header entry, so F's
  // header pointer lies at 4 + 0x27 + 0x25 = 0x50.
  built.block(1)[4 + 0x27 + 0x25] = 1;  // F, first entry of the moved directory: its header pointer
  // The old key block is freed so it shows up neither as used and unclaimed nor as anything else.
  setBitmapFree(built, key, true);
  const Usage usage = usageOf(built);
  EXPECT_TRUE(usage.findings.empty());
  EXPECT_EQ(usage.claims[1].use, BlockUse::Directory);
}

TEST(ProdosUsage, ABlockClaimedByManyIsReportedOnceWithSomeClaimants) {
  VolumeLayout layout = volume("V", 280, {});
  for (char c = 'A'; c <= 'J'; ++c) layout.files.push_back(file(std::string(1, c), pattern(100, 1)));
  BuiltVolume built = buildVolume(layout);
  const std::uint16_t shared = built.placed.at("A").keyBlock;
  for (char c = 'B'; c <= 'J'; ++c) {
    std::uint8_t* entry = built.entry(std::string(1, c));
    // The key pointer is little-endian at 0x11 and 0x12; freeing each file's own key block keeps
    // the shared block as the only disagreement.
    setBitmapFree(built, static_cast<std::uint32_t>(entry[0x11] | entry[0x12] << 8), true);
    entry[0x11] = static_cast<std::uint8_t>(shared);
    entry[0x12] = static_cast<std::uint8_t>(shared >> 8);
  }
  const Usage usage = usageOf(built);
  ASSERT_EQ(usage.findings.size(), 1u);
  // Ten claimants are counted, but only the first three beyond A are named.
  EXPECT_EQ(usage.findings[0], (Fault{FaultKind::ClaimedTwice, shared, "A", 10, 0, {"B", "C", "D"}}));
}

TEST(ProdosUsage, UnreadableBitmapBlocksLeaveTheirBlocksUnknown) {
  const BuiltVolume built = buildVolume(everyKindOfFile(1600));
  const DamagedSource source(built.image, {6});
  const Usage usage = checkUsage(source, readTree(source).value());
  // 1600 blocks fit in bitmap block 6, so with it unreadable no block is counted free and none is
  // reported as used-but-free.
  EXPECT_EQ(usage.bitmap.freeBlocks, 0u);
  EXPECT_EQ(usage.findings, (std::vector<Fault>{{FaultKind::BitmapUnreadable, 6, "", 0, 0, {}}}));
}

// The listing's count, eight blocks at a time, agrees with the bitmap read
// block by block: totals that end inside a byte, bits set past the end,
// an unreadable bitmap block.
TEST(ProdosUsage, FreeBlocksCountedByTheByteAgreeWithTheBitmap) {
  // 4099 and 65535 end inside a byte (4099 % 8 = 3, 65535 % 8 = 7); 280 and 1600 do not.
  for (std::uint32_t total : {280u, 1600u, 4099u, 65535u}) {
    SCOPED_TRACE(total);
    BuiltVolume built = buildVolume(everyKindOfFile(total));
    // For 4099 this runs over 4099 to 4103, up to (4099 + 7) / 8 * 8 = 4104. Bits go high bit
    // first, so 4099 sets 0x80 >> 3 = 0x10 in byte 0 of the second bitmap block.
    for (std::uint32_t past = total; past < (total + 7) / 8 * 8; ++past) {
      std::uint8_t* bitmap = built.block(built.bitmapPointer + past / 4096);
      bitmap[past % 4096 / 8] = static_cast<std::uint8_t>(bitmap[past % 4096 / 8] | 0x80 >> (past % 8));
    }
    // Marking the last real block used leaves its byte mixed, so a count that took the stray bits
    // past the end would differ.
    setBitmapFree(built, total - 1, false);
    const BlockImageSource source(built.image);
    const VolumeHeader header = readTree(source).value().volume;
    const std::uint32_t expected = readVolumeBitmap(source, header).freeBlocks;
    EXPECT_EQ(countFreeBlocks(source, header), expected);
    // Only volumes of more than 4096 blocks have a second bitmap block, so with the first one
    // damaged some free blocks are still counted, and fewer than before.
    if (total > 4096) {
      const DamagedSource damaged(built.image, {built.bitmapPointer});
      EXPECT_EQ(countFreeBlocks(damaged, header), readVolumeBitmap(damaged, header).freeBlocks);
      EXPECT_LT(countFreeBlocks(damaged, header), expected);
    }
  }
}

}  // namespace
}  // namespace brackwater::prodos
