/*
 * Checks a volume's bitmap against the blocks its tree reaches. checkUsage reads the bitmap, then
 * a UsageWalk records the first claim on each block: first the boot blocks, the bitmap and every
 * directory chain, then each entry's forks through walkFork. A later claim on a taken block is
 * counted in a side map instead of replacing the first, and an index block claimed before stops
 * that fork's count as cut. report runs last, turning double claims and runs of bitmap
 * disagreement into findings.
 */
#include "fs/prodos/usage.h"

#include <algorithm>
#include <bit>
#include <map>
#include <string>

#include "fs/prodos/fork_walk.h"

namespace brackwater::prodos {

// Bitmap blocks follow one another from bitmapPointer, each covering kBlocksPerBitmapBlock blocks.
// One that cannot be read records a fault and leaves its range Unknown. A set bit means free, high
// bit first: block first+9 is byte 1, mask 0x80 >> 1 = 0x40.
VolumeBitmap readVolumeBitmap(const BlockSource& source, const VolumeHeader& volume) {
  VolumeBitmap bitmap;
  const std::uint32_t total = volume.totalBlocks;
  bitmap.bits.assign(total, BitmapBit::Unknown);
  for (std::uint32_t first = 0; first < total; first += format::kBlocksPerBitmapBlock) {
    const std::uint32_t where = volume.bitmapPointer + first / format::kBlocksPerBitmapBlock;
    // A bitmap block at or past the volume's end is not asked of the source.
    const BlockLookup lookup = where < total ? source.block(where) : BlockLookup{};
    if (lookup.status != BlockStatus::Read) {
      bitmap.faults.push_back(Fault{FaultKind::BitmapUnreadable, where, {}, 0, 0, {}});
      continue;
    }
    // The last bitmap block may cover more blocks than the volume has; end clips its range at
    // total.
    const std::uint32_t end = std::min<std::uint32_t>(total, first + format::kBlocksPerBitmapBlock);
    for (std::uint32_t block = first; block < end; ++block) {
      const std::uint32_t bit = block - first;
      const bool free = (lookup.bytes[bit / 8] & (0x80 >> (bit % 8))) != 0;
      bitmap.bits[block] = free ? BitmapBit::Free : BitmapBit::Used;
      bitmap.freeBlocks += free ? 1 : 0;
    }
  }
  return bitmap;
}

// Counts the same set bits a byte at a time with popcount and keeps no per-block vector.
// Unreadable bitmap blocks add nothing and report no fault.
std::uint32_t countFreeBlocks(const BlockSource& source, const VolumeHeader& volume) {
  const std::uint32_t total = volume.totalBlocks;
  std::uint32_t free = 0;
  for (std::uint32_t first = 0; first < total; first += format::kBlocksPerBitmapBlock) {
    const std::uint32_t where = volume.bitmapPointer + first / format::kBlocksPerBitmapBlock;
    const BlockLookup lookup = where < total ? source.block(where) : BlockLookup{};
    if (lookup.status != BlockStatus::Read) continue;
    const std::uint32_t bits = std::min<std::uint32_t>(total - first, format::kBlocksPerBitmapBlock);
    for (std::uint32_t byte = 0; byte < bits / 8; ++byte) free += static_cast<std::uint32_t>(std::popcount(lookup.bytes[byte]));
    // The last byte's bits past the volume's end are not blocks.
    if (bits % 8 != 0) {
      // For bits % 8 == 3, 0xFF00 >> 3 is 0x1FE0, and the cast to a byte leaves 0xE0: the top
      // three bits, which are the last three blocks.
      const auto kept = static_cast<std::uint8_t>(0xFF00 >> (bits % 8));
      free += static_cast<std::uint32_t>(std::popcount(static_cast<std::uint8_t>(lookup.bytes[bits / 8] & kept)));
    }
  }
  return free;
}

namespace {

// claimants starts at 1 for the first claim, which usage.claims holds, so the paths shown number
// at most kClaimantsShown.
struct SecondClaims {
  std::uint32_t claimants = 1;
  std::vector<std::int32_t> entries;  // up to kClaimantsShown - 1 further claimants
};

class UsageWalk {
 public:
  UsageWalk(const BlockSource& source, const Tree& tree, Usage& usage)
      : source_(source), tree_(tree), usage_(usage), total_(tree.volume.totalBlocks) {
    // Every block starts Unclaimed; the size comes from the header's block count.
    usage_.claims.assign(total_, BlockClaim{});
  }

  // Claims `block` for `entry`; false when someone had it already.
  bool claim(std::uint32_t block, BlockUse use, std::int32_t entry) {
    // A block past the volume counts as not claimed and is not recorded as claimed twice.
    if (block >= total_) return false;
    BlockClaim& first = usage_.claims[block];
    // Block 1 holds the Apple /// loader or nothing; some volumes keep a
    // working directory there, which is then its only claimant.
    const bool spareBootBlock = first.use == BlockUse::Boot && block == 1 && use != BlockUse::Boot;
    // Block 1's Boot claim gives way once to a non-Boot claim. After that it is no longer Boot, so
    // further claims count as second ones.
    if (first.use == BlockUse::Unclaimed || spareBootBlock) {
      first = BlockClaim{use, entry};
      return true;
    }
    SecondClaims& more = twice_[block];
    ++more.claimants;
    // With kClaimantsShown at 4, up to three later claimants are named. claimants keeps counting
    // past that.
    if (more.entries.size() + 1 < kClaimantsShown) more.entries.push_back(entry);
    return false;
  }

  void claimVolume();
  void claimEntry(std::size_t index);
  void report();

 private:
  std::string pathOf(std::int32_t entry) const {
    return entry < 0 ? std::string() : tree_.joinedPathOf(static_cast<std::size_t>(entry));
  }
  // The blocks one fork reaches; `cut` when it met an index block claimed before.
  struct ForkCount {
    std::uint32_t blocks = 0;
    bool cut = false;
  };
  ForkCount claimFork(const Fork& fork, std::int32_t entry, const std::string& path);
  void compareCount(std::uint32_t block, std::int32_t entry, std::uint32_t recorded, ForkCount reached) {
    // A cut walk's count is partial, so comparing it would report a wrong count that was never
    // made.
    if (!reached.cut && recorded != reached.blocks) {
      usage_.findings.push_back(Fault{FaultKind::BlocksUsedWrong, block, pathOf(entry), recorded, reached.blocks, {}});
    }
  }

  const BlockSource& source_;
  const Tree& tree_;
  Usage& usage_;
  std::uint32_t total_;
  std::map<std::uint32_t, SecondClaims> twice_;
  std::map<std::int32_t, std::uint32_t> chainBlocks_;  // a subdirectory entry's chain length
};

void UsageWalk::claimVolume() {
  // The boot blocks are claimed first, so that block 0 always stays Boot.
  for (std::uint32_t block : {0u, 1u}) claim(block, BlockUse::Boot, -1);
  // Rounds up: one block more than a whole multiple of kBlocksPerBitmapBlock needs one more bitmap
  // block.
  const std::uint32_t bitmapBlocks =
      (total_ + format::kBlocksPerBitmapBlock - 1) / format::kBlocksPerBitmapBlock;
  for (std::uint32_t i = 0; i < bitmapBlocks; ++i) claim(tree_.volume.bitmapPointer + i, BlockUse::Bitmap, -1);
  for (const DirectoryChain& chain : tree_.directories) {
    const BlockUse use = chain.entry < 0 ? BlockUse::VolumeDirectory : BlockUse::Directory;
    for (std::uint16_t block : chain.blocks) claim(block, use, chain.entry);
    // The length is stored even when it is 0, so claimEntry can tell a chain that was never read.
    chainBlocks_[chain.entry] = static_cast<std::uint32_t>(chain.blocks.size());
  }
}

UsageWalk::ForkCount UsageWalk::claimFork(const Fork& fork, std::int32_t entry, const std::string& path) {
  struct Visitor {
    UsageWalk& walk;
    std::int32_t entry;
    ForkCount count;
    bool index(std::uint32_t block, IndexKind kind) {
      // The index block is counted whether or not the claim succeeds. A failed claim sets cut and
      // returns false, so the walk does not go below a block another claimant already holds.
      ++count.blocks;
      if (walk.claim(block, kind == IndexKind::MasterIndex ? BlockUse::MasterIndex : BlockUse::Index, entry)) {
        return true;
      }
      count.cut = true;
      return false;
    }
    void data(std::uint32_t, std::uint32_t block) {
      // A data block claimed before is counted and recorded twice, but the walk goes on.
      ++count.blocks;
      walk.claim(block, BlockUse::Data, entry);
    }
  } visitor{*this, entry, {}};
  walkFork(source_, total_, fork, kAllPositions, visitor, usage_.findings, path);
  return visitor.count;
}

void UsageWalk::claimEntry(std::size_t index) {
  const Entry& entry = tree_.entries[index];
  const auto self = static_cast<std::int32_t>(index);
  if (entry.isDirectory()) {
    const auto chain = chainBlocks_.find(self);
    // A directory owns no forks; only its recorded blocksUsed is checked, against its chain
    // length.
    if (chain != chainBlocks_.end() && chain->second != 0) {  // 0: a loop or an unreadable key, reported
      compareCount(entry.entryBlock, self, entry.blocksUsed, ForkCount{chain->second, false});
    }
    return;
  }
  // A key pointer of 0 or off the volume is the tree's fault already.
  if (!entry.forksKnown || entry.keyPointer == 0 || entry.keyPointer >= total_) return;
  const std::string path = pathOf(self);
  if (!entry.isExtended()) {
    compareCount(entry.entryBlock, self, entry.blocksUsed, claimFork(entry.dataFork, self, path));
    return;
  }
  // Another file's block: its forks are not this file's to claim.
  if (!claim(entry.keyPointer, BlockUse::ExtendedKey, self)) return;
  // Starts at 1 for the extended key block itself; the test volume's forked file gives 1 + 1 + 3 =
  // 5.
  ForkCount whole{1, false};
  for (const Fork* fork : {&entry.dataFork, &entry.resourceFork}) {
    const ForkCount count = claimFork(*fork, self, path);
    // Each fork's own blocksUsed is checked with the fault placed at the extended key block. The
    // entry's total is checked below at its directory block.
    compareCount(entry.keyPointer, self, fork->blocksUsed, count);
    whole.blocks += count.blocks;
    whole.cut = whole.cut || count.cut;
  }
  compareCount(entry.entryBlock, self, entry.blocksUsed, whole);
}

void UsageWalk::report() {
  for (const auto& [block, more] : twice_) {
    // One finding per block claimed twice, in block order from the map. It names the first
    // claimant, the total count and the kept later claimants.
    Fault fault{FaultKind::ClaimedTwice, block, pathOf(usage_.claims[block].entry), more.claimants, 0, {}};
    for (std::int32_t entry : more.entries) fault.others.push_back(pathOf(entry));
    usage_.findings.push_back(std::move(fault));
  }
  // Runs of blocks where the bitmap and the tree disagree.
  auto runs = [&](FaultKind kind, auto disagrees) {
    for (std::uint32_t block = 0; block < total_;) {
      if (!disagrees(block)) {
        ++block;
        continue;
      }
      const std::uint32_t first = block;
      while (block < total_ && disagrees(block)) ++block;
      usage_.findings.push_back(Fault{kind, first, {}, block - first, 0, {}});
    }
  };
  const auto& bits = usage_.bitmap.bits;
  runs(FaultKind::UsedButFree, [&](std::uint32_t block) {
    return usage_.claims[block].use != BlockUse::Unclaimed && bits[block] == BitmapBit::Free;
  });
  runs(FaultKind::UnclaimedButUsed, [&](std::uint32_t block) {
    return usage_.claims[block].use == BlockUse::Unclaimed && bits[block] == BitmapBit::Used;
  });
}

}  // namespace

Usage checkUsage(const BlockSource& source, const Tree& tree) {
  Usage usage;
  usage.bitmap = readVolumeBitmap(source, tree.volume);
  // The bitmap's own faults lead the findings, ahead of anything the walk adds.
  usage.findings = usage.bitmap.faults;
  UsageWalk walk(source, tree, usage);
  walk.claimVolume();
  // claimVolume must run before the entries so the volume's structures hold their blocks first.
  // report must come after all claims.
  for (std::size_t i = 0; i < tree.entries.size(); ++i) walk.claimEntry(i);
  walk.report();
  return usage;
}

}  // namespace brackwater::prodos
