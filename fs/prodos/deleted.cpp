/*
 * Lists entries that ProDOS has destroyed and recovers the bytes of those that can still be
 * rebuilt. findDeleted reads every block of every directory chain in the tree, picks out slots
 * whose storage type is deleted but whose name survives, and fills a DeletedEntry from the raw
 * slot bytes. Recovery then judges each one against the volume bitmap and the live entries' block
 * claims. recoverDeleted relies on the storageType, recoverable and halvesExchanged that judge
 * set, so it should only be given entries that came from findDeleted.
 */
#include "fs/prodos/deleted.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fs/prodos/format.h"
#include "fs/prodos/fork_walk.h"
#include "fs/prodos/names.h"

namespace brackwater::prodos {

namespace {

using format::word;

// A sapling's data can only sit at the positions its single index block names, which is why blocks
// used and end of file are bounded by this count.
constexpr std::uint32_t kSaplingPositions = format::kPointersPerIndex;

// The index block's pointers as stored, or with its halves exchanged.
std::array<std::uint16_t, format::kPointersPerIndex> indexPointers(const std::uint8_t* block, bool exchanged) {
  // As stored, an index holds each pointer's low byte in its first half and its high byte in its
  // second half; exchanged reads the halves the other way round.
  std::array<std::uint16_t, format::kPointersPerIndex> pointers{};
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    const std::uint8_t low = block[exchanged ? format::kPointersPerIndex + i : i];
    const std::uint8_t high = block[exchanged ? i : format::kPointersPerIndex + i];
    pointers[i] = static_cast<std::uint16_t>(low | (high << 8));
  }
  return pointers;
}

// Holds references to the source and the usage, so it must not outlive them; findDeleted builds it
// on its own stack.
class Recovery {
 public:
  Recovery(const BlockSource& source, const Tree& tree, const Usage& usage)
      : source_(source), usage_(usage), total_(tree.volume.totalBlocks) {}

  // A block counts as free only if it is nonzero, lies below the volume total, lies inside both
  // the bitmap and the claims arrays, is marked free and is claimed by no live entry.
  bool free(std::uint32_t block) const {
    return block != 0 && block < total_ && block < usage_.bitmap.bits.size() &&
           usage_.bitmap.bits[block] == BitmapBit::Free && block < usage_.claims.size() &&
           usage_.claims[block].use == BlockUse::Unclaimed;
  }

  // Whether the pointers could be the deleted sapling's: all on the volume,
  // free and distinct, and as many as blocks used says.
  bool fits(const std::array<std::uint16_t, format::kPointersPerIndex>& pointers, std::uint16_t key,
            std::uint16_t blocksUsed) const {
    // The key (index) block is placed in the list first. That way it counts toward blocks used and
    // clashes with any data pointer that repeats it. For example, 16 data pointers plus the index
    // make a blocks used of 17.
    std::vector<std::uint16_t> seen{key};
    for (std::uint16_t pointer : pointers) {
      // Zero pointers are holes: they use no block and do not count toward blocks used.
      if (pointer == 0) continue;
      if (!free(pointer)) return false;
      seen.push_back(pointer);
    }
    std::sort(seen.begin(), seen.end());
    // After sorting, duplicates sit next to each other. Any block named twice rules this reading
    // out.
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return false;
    return seen.size() == blocksUsed;
  }

  void judge(DeletedEntry& entry) const {
    // Directories are left with storageType 0 and not recoverable.
    if (entry.fileType == format::kDirectoryFileType) return;
    // Blocks used decides the kind. 1 means a seedling. 2 up to one index plus its pointer
    // positions, with end of file inside those positions, means a sapling. Anything else, such as
    // a tree, returns with storageType 0.
    if (entry.blocksUsed == 1) {
      entry.storageType = format::kSeedling;
    } else if (entry.blocksUsed >= 2 && entry.blocksUsed <= kSaplingPositions + 1 &&
               entry.eof <= kSaplingPositions * format::kBlockSize) {
      entry.storageType = format::kSapling;
    } else {
      return;
    }
    // An entry whose key block is in use again is not recoverable, though its guessed storage type
    // stays set.
    if (!free(entry.keyPointer)) return;
    // A seedling needs nothing more than its one free block.
    if (entry.storageType == format::kSeedling) {
      entry.recoverable = true;
      return;
    }
    const BlockLookup index = source_.block(entry.keyPointer);
    // An unreadable index keeps the sapling guess but not recoverable.
    if (index.status != BlockStatus::Read) return;
    // The exchanged reading is tried first, so it wins when both readings fit.
    for (bool exchanged : {true, false}) {
      if (fits(indexPointers(index.bytes, exchanged), entry.keyPointer, entry.blocksUsed)) {
        entry.recoverable = true;
        entry.halvesExchanged = exchanged;
        return;
      }
    }
  }

 private:
  const BlockSource& source_;
  const Usage& usage_;
  std::uint32_t total_;
};

// The name as far as it survives: name characters up to the first byte
// that cannot be one, and no further than the length nibble if one is left.
std::size_t survivingLength(const std::uint8_t* entry) {
  // When the name length survives, it caps the name. Otherwise the name may run to the longest a
  // name can be.
  const std::size_t limit = format::nameLengthOf(entry[0]) != 0 ? format::nameLengthOf(entry[0]) : format::kMaxNameLength;
  std::size_t length = 0;
  while (length < limit && isNameCharacter(entry[format::kName + length], length)) ++length;
  return length;
}

}  // namespace

std::vector<DeletedEntry> findDeleted(const BlockSource& source, const Tree& tree, const Usage& usage) {
  std::vector<DeletedEntry> found;
  const Recovery recovery(source, tree, usage);
  for (const DirectoryChain& chain : tree.directories) {
    for (std::size_t at = 0; at < chain.blocks.size(); ++at) {
      const BlockLookup lookup = source.block(chain.blocks[at]);
      if (lookup.status != BlockStatus::Read) continue;
      // Slot 0 of a directory's first block holds its header, not an entry.
      for (std::size_t slot = at == 0 ? 1 : 0; slot < format::kEntriesPerBlock; ++slot) {
        const std::uint8_t* bytes = lookup.bytes + format::kFirstEntry + slot * format::kEntryLength;
        if (format::storageTypeOf(bytes[0]) != format::kDeleted) continue;
        const std::size_t length = survivingLength(bytes);
        // A slot with no surviving name character is not listed at all.
        if (length == 0) continue;
        DeletedEntry entry;
        entry.parent = chain.entry;
        // The version and min-version bytes go to displayName as one little-endian word.
        entry.name = displayName(bytes + format::kName, length,
                                 static_cast<std::uint16_t>(bytes[format::kVersion] | (bytes[format::kMinVersion] << 8)));
        entry.entryBlock = chain.blocks[at];
        // Entry numbers count from 1.
        entry.entryNumber = static_cast<std::uint8_t>(slot + 1);
        entry.fileType = bytes[format::kFileType];
        entry.auxType = word(bytes + format::kAuxType);
        entry.keyPointer = word(bytes + format::kKeyPointer);
        entry.blocksUsed = word(bytes + format::kBlocksUsed);
        entry.eof = format::threeBytes(bytes + format::kEof);
        entry.created = decodeDateTime(bytes + format::kCreationDateTime);
        entry.modified = decodeDateTime(bytes + format::kLastModDateTime);
        recovery.judge(entry);
        found.push_back(std::move(entry));
      }
    }
  }
  return found;
}

ForkBytes recoverDeleted(const BlockSource& source, const Tree& tree, const DeletedEntry& entry) {
  ForkBytes result;
  // Entries in the volume directory (parent -1) get a path that is just their name. Others get
  // their parent's joined path, a slash, then the name.
  std::string path = entry.parent < 0 ? std::string() : tree.joinedPathOf(static_cast<std::size_t>(entry.parent)) + "/";
  path += entry.name;
  auto fail = [&](FaultKind kind, std::uint32_t block) {
    result.fault = Fault{kind, block, path, 0, 0, {}};
    return result;
  };
  // An entry that judge did not mark recoverable is refused with StorageTypeWrong at its entry
  // block.
  if (!entry.recoverable) return fail(FaultKind::StorageTypeWrong, entry.entryBlock);
  std::array<std::uint16_t, format::kPointersPerIndex> pointers{};
  // A seedling can reach only position 0; a sapling can reach every pointer of its index.
  std::uint32_t reachable = 1;
  if (entry.storageType == format::kSeedling) {
    pointers[0] = entry.keyPointer;
  } else {
    const BlockLookup index = source.block(entry.keyPointer);
    if (index.status != BlockStatus::Read) return fail(FaultKind::BlockUnreadable, entry.keyPointer);
    pointers = indexPointers(index.bytes, entry.halvesExchanged);
    reachable = kSaplingPositions;
  }
  std::vector<std::uint8_t> bytes(entry.eof, 0);
  // Reading stops at whichever comes first: the last position the key block can reach, or the last
  // position end of file needs.
  const std::uint32_t positions = std::min(reachable, positionsFor(entry.eof));
  for (std::uint32_t i = 0; i < positions; ++i) {
    // Holes stay as zero bytes.
    if (pointers[i] == 0) continue;
    const BlockLookup data = source.block(pointers[i]);
    if (data.status != BlockStatus::Read) return fail(FaultKind::BlockUnreadable, pointers[i]);
    const std::size_t at = std::size_t{i} * format::kBlockSize;
    // The last block is cut to what is left of end of file.
    std::memcpy(bytes.data() + at, data.bytes, std::min(format::kBlockSize, bytes.size() - at));
  }
  result.ok = true;
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace brackwater::prodos
