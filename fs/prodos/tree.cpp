/*
 * Reads a ProDOS volume's directory tree into a Tree. readTree first checks that a volume
 * directory is present, then fills the volume header. A TreeWalk then follows each directory's
 * chain of blocks, appending one Entry per active slot and recursing into each subdirectory as it
 * is met. Each inconsistency found is recorded as a Fault carrying the block and the entry's
 * joined path; a chain is abandoned only where its walk cannot go on. Entries are appended in walk
 * order, so a parent's index is always lower than its children's, which pathOf relies on to climb
 * upward.
 */
#include "fs/prodos/tree.h"

#include <algorithm>

#include "fs/prodos/detection.h"
#include "fs/prodos/format.h"
#include "fs/prodos/names.h"

namespace brackwater::prodos {

bool Entry::isDirectory() const { return storageType == format::kSubdirectory; }
bool Entry::isExtended() const { return storageType == format::kExtended; }
// An entry counts as locked when none of the write, rename or destroy bits are set. For example,
// an access byte with only the read bit set gives locked.
bool Entry::locked() const {
  constexpr std::uint8_t kChanges = format::kAccessWrite | format::kAccessRename | format::kAccessDestroy;
  return (access & kChanges) == 0;
}

// Follows parent indexes from the entry up to the root (-1), collecting names leaf first, then
// reverses them so the topmost directory comes first.
std::vector<std::string> Tree::pathOf(std::size_t entry) const {
  std::vector<std::string> names;
  // Parents always come before their entries, so the walk up ends.
  for (std::int32_t at = static_cast<std::int32_t>(entry); at >= 0 && static_cast<std::size_t>(at) < entries.size();
       at = entries[static_cast<std::size_t>(at)].parent) {
    names.push_back(entries[static_cast<std::size_t>(at)].name);
    // A parent index that is not smaller than the current one stops the climb, so every step moves
    // strictly toward index 0.
    if (entries[static_cast<std::size_t>(at)].parent >= at) break;
  }
  std::reverse(names.begin(), names.end());
  return names;
}

// Names {"DOCS","NOTES"} join to "DOCS/NOTES", with no leading or trailing '/'.
std::string Tree::joinedPathOf(std::size_t entry) const {
  std::string joined;
  for (const std::string& name : pathOf(entry)) {
    if (!joined.empty()) joined += '/';
    joined += name;
  }
  return joined;
}

namespace {

using format::word;

// One walk over a whole volume. total_ comes from the header's block count and bounds every
// pointer followed, and visited_ holds one flag per block for the entire walk.
class TreeWalk {
 public:
  TreeWalk(const BlockSource& source, Tree& tree)
      : source_(source), tree_(tree), total_(tree.volume.totalBlocks), visited_(total_, false) {}

  // Walks the directory whose key block is `key`, owned by entry `owner`
  // (-1: the volume directory).
  void walkDirectory(std::uint16_t key, std::int32_t owner, int depth);

 private:
  // Owner -1, the volume directory, has an empty path.
  std::string pathOf(std::int32_t entry) const {
    return entry < 0 ? std::string() : tree_.joinedPathOf(static_cast<std::size_t>(entry));
  }
  void fault(FaultKind kind, std::uint32_t block, std::int32_t entry, std::uint32_t value = 0,
             std::uint32_t other = 0) {
    tree_.faults.push_back(Fault{kind, block, pathOf(entry), value, other, {}});
  }
  void checkSubdirectoryHeader(const std::uint8_t* header, std::uint16_t key, std::int32_t owner);
  void readEntry(const std::uint8_t* bytes, std::uint16_t block, std::uint8_t number, std::int32_t owner,
                 std::uint16_t key, int depth);
  void readForks(Entry& entry, std::int32_t index);

  const BlockSource& source_;
  Tree& tree_;
  std::uint32_t total_;
  std::vector<bool> visited_;
};

// Checks that a subdirectory's header points back at the entry that led to it: the parent pointer
// must be the block holding that entry, and the parent entry number must be its slot number. The
// header's entry layout must also match the fixed one.
void TreeWalk::checkSubdirectoryHeader(const std::uint8_t* header, std::uint16_t key, std::int32_t owner) {
  const Entry& entry = tree_.entries[static_cast<std::size_t>(owner)];
  if (header[format::kHeaderEntryLength] != format::kEntryLength ||
      header[format::kHeaderEntriesPerBlock] != format::kEntriesPerBlock) {
    fault(FaultKind::HeaderEntryLayoutWrong, key, owner, header[format::kHeaderEntryLength],
          header[format::kHeaderEntriesPerBlock]);
  }
  const std::uint16_t parent = word(header + format::kParentPointer);
  if (parent != entry.entryBlock) fault(FaultKind::ParentPointerWrong, key, owner, parent, entry.entryBlock);
  const std::uint8_t number = header[format::kParentEntryNumber];
  if (number != entry.entryNumber) fault(FaultKind::ParentEntryNumberWrong, key, owner, number, entry.entryNumber);
  const std::uint8_t length = header[format::kParentEntryLength];
  if (length != format::kEntryLength) fault(FaultKind::ParentEntryLengthWrong, key, owner, length);
}

// The chain is recorded by index, not by reference, because subdirectory walks started from
// readEntry push more chains and may reallocate the vector.
void TreeWalk::walkDirectory(std::uint16_t key, std::int32_t owner, int depth) {
  const std::size_t chainIndex = tree_.directories.size();
  tree_.directories.push_back(DirectoryChain{owner, {}});
  std::uint16_t fileCount = 0;
  std::uint32_t active = 0;
  std::uint16_t previous = 0;
  // linkAt is the block where the pointer to `current` was read, so an off-volume link is blamed
  // on that block. For the key block this is the owner entry's block, or the key itself for the
  // volume directory.
  std::uint32_t linkAt = owner < 0 ? key : tree_.entries[static_cast<std::size_t>(owner)].entryBlock;
  for (std::uint32_t current = key; current != 0;) {
    if (current >= total_) {
      fault(FaultKind::DirectoryLinkOffVolume, linkAt, owner, current);
      break;
    }
    // visited_ is shared by all directories, so any block reached a second time anywhere in the
    // walk ends this chain as a loop.
    if (visited_[current]) {
      fault(FaultKind::DirectoryLoop, current, owner);
      break;
    }
    visited_[current] = true;
    const BlockLookup lookup = source_.block(current);
    if (lookup.status != BlockStatus::Read) {
      fault(FaultKind::BlockUnreadable, current, owner);
      break;
    }
    const std::uint8_t* bytes = lookup.bytes;
    const auto block = static_cast<std::uint16_t>(current);
    tree_.directories[chainIndex].blocks.push_back(block);
    const std::uint16_t back = word(bytes + format::kPreviousPointer);
    // The previous pointer must name the block just read, and must be 0 in the key block.
    if (back != previous) fault(FaultKind::PreviousLinkWrong, current, owner, back, previous);
    std::size_t slot = 0;
    // In the key block, slot 0 holds the directory header, so entries start at slot 1.
    if (current == key) {
      const std::uint8_t* header = bytes + format::kFirstEntry;
      const std::uint8_t expected = owner < 0 ? format::kVolumeDirectoryHeader : format::kSubdirectoryHeader;
      if (format::storageTypeOf(header[0]) != expected) {
        fault(FaultKind::NotADirectory, current, owner, format::storageTypeOf(header[0]));
        // A return rather than a break, so no file count fault is added for something that is not
        // a directory.
        return;
      }
      if (owner >= 0) checkSubdirectoryHeader(header, key, owner);
      fileCount = word(header + format::kFileCount);
      slot = 1;
    }
    for (; slot < format::kEntriesPerBlock; ++slot) {
      const std::uint8_t* entry = bytes + format::kFirstEntry + slot * format::kEntryLength;
      if (format::storageTypeOf(entry[0]) == format::kDeleted) continue;
      ++active;
      // Entry numbers are the slot plus one, so slot 3 becomes entry number 4.
      readEntry(entry, block, static_cast<std::uint8_t>(slot + 1), owner, key, depth);
    }
    previous = block;
    linkAt = current;
    current = word(bytes + format::kNextPointer);
  }
  // Active entries are summed across the whole chain, including a chain cut short by a break. For
  // example, a header count of 5 with 4 entries found gives a fault carrying 5 and 4.
  if (fileCount != active) fault(FaultKind::FileCountWrong, key, owner, fileCount, active);
}

void TreeWalk::readEntry(const std::uint8_t* bytes, std::uint16_t block, std::uint8_t number, std::int32_t owner,
                         std::uint16_t key, int depth) {
  Entry entry;
  entry.parent = owner;
  entry.depth = depth;
  entry.storageType = format::storageTypeOf(bytes[format::kStorageTypeAndNameLength]);
  // The version and minimum version bytes form a little-endian word that displayName receives
  // along with the raw name.
  const std::uint16_t caseWord =
      static_cast<std::uint16_t>(bytes[format::kVersion] | (bytes[format::kMinVersion] << 8));
  entry.name = displayName(bytes + format::kName, format::nameLengthOf(bytes[0]), caseWord);
  entry.fileType = bytes[format::kFileType];
  entry.keyPointer = word(bytes + format::kKeyPointer);
  entry.blocksUsed = word(bytes + format::kBlocksUsed);
  entry.eof = format::threeBytes(bytes + format::kEof);
  entry.created = decodeDateTime(bytes + format::kCreationDateTime);
  entry.access = bytes[format::kAccess];
  entry.auxType = word(bytes + format::kAuxType);
  entry.modified = decodeDateTime(bytes + format::kLastModDateTime);
  entry.headerPointer = word(bytes + format::kHeaderPointer);
  entry.entryBlock = block;
  entry.entryNumber = number;
  tree_.entries.push_back(std::move(entry));
  // The index is taken after the push, so the faults below name the new entry's path.
  const auto index = static_cast<std::int32_t>(tree_.entries.size() - 1);
  Entry& added = tree_.entries.back();

  if (added.headerPointer != key) fault(FaultKind::HeaderPointerWrong, block, index, added.headerPointer, key);
  for (const DateTime* stamp : {&added.created, &added.modified}) {
    if (stamp->present && !stamp->possible) fault(FaultKind::ImpossibleDate, block, index, stamp->raw);
  }
  const std::uint8_t storage = added.storageType;
  const bool known = storage == format::kSeedling || storage == format::kSapling || storage == format::kTree ||
                     storage == format::kExtended || storage == format::kSubdirectory ||
                     storage == format::kPascalArea;
  if (!known) {
    fault(FaultKind::UnknownStorageType, block, index, storage);
    return;
  }
  // Pascal area entries stay in the tree, but their pointers are not followed.
  if (storage == format::kPascalArea) return;
  // A zero or off-volume key pointer ends processing here, so neither forks nor subdirectories are
  // read from it.
  if (added.keyPointer == 0) {
    fault(FaultKind::KeyPointerZero, block, index);
    return;
  }
  if (added.keyPointer >= total_) {
    fault(FaultKind::PointerOffVolume, block, index, added.keyPointer);
    return;
  }
  if (storage == format::kExtended) {
    readForks(added, index);
  } else if (storage != format::kSubdirectory) {
    added.forksKnown = true;
    added.dataFork = Fork{storage, added.keyPointer, added.blocksUsed, added.eof};
  } else if (depth + 1 >= kMaxDirectoryDepth) {
    fault(FaultKind::DirectoryTooDeep, added.keyPointer, index);
  } else {
    walkDirectory(added.keyPointer, index, depth + 1);  // `added` may move from here on
  }
}

// An extended file's key block holds a mini-entry for each fork. forksKnown is set as soon as that
// block reads, even when a fork's storage type is then flagged as out of range; the read values
// are kept either way.
void TreeWalk::readForks(Entry& entry, std::int32_t index) {
  const BlockLookup lookup = source_.block(entry.keyPointer);
  if (lookup.status != BlockStatus::Read) {
    fault(FaultKind::BlockUnreadable, entry.keyPointer, index);
    return;
  }
  entry.forksKnown = true;
  for (auto [offset, fork] : {std::pair{format::kDataForkEntry, &entry.dataFork},
                              std::pair{format::kResourceForkEntry, &entry.resourceFork}}) {
    const std::uint8_t* mini = lookup.bytes + offset;
    fork->storageType = mini[format::kForkStorageType];
    fork->keyBlock = word(mini + format::kForkKeyBlock);
    fork->blocksUsed = word(mini + format::kForkBlocksUsed);
    fork->eof = format::threeBytes(mini + format::kForkEof);
    if (fork->storageType < format::kSeedling || fork->storageType > format::kTree) {
      fault(FaultKind::StorageTypeWrong, entry.keyPointer, index, fork->storageType);
    }
  }
}

}  // namespace

// Returns nullopt only when no volume directory is detected. Faults found later are recorded in
// the returned tree and do not stop the read.
std::optional<Tree> readTree(const BlockSource& source, bool mayBeCutShort) {
  if (!holdsVolumeDirectory(source, mayBeCutShort)) return std::nullopt;
  const std::uint8_t* key = source.block(format::kVolumeDirectoryKeyBlock).bytes;
  const std::uint8_t* header = key + format::kFirstEntry;
  Tree tree;
  VolumeHeader& volume = tree.volume;
  volume.name = displayName(header + format::kName, format::nameLengthOf(header[0]),
                            word(header + format::kVolumeLowerCaseWord));
  volume.totalBlocks = word(header + format::kTotalBlocks);
  volume.bitmapPointer = word(header + format::kBitMapPointer);
  volume.fileCount = word(header + format::kFileCount);
  volume.created = decodeDateTime(header + format::kCreationDateTime);
  volume.modified = decodeDateTime(header + format::kVolumeLastModDateTime);
  volume.version = header[format::kVersion];
  volume.minVersion = header[format::kMinVersion];
  volume.access = header[format::kHeaderAccess];
  // Room for about as many entries as the volume directory says it holds
  // (subdirectories add more; a wild count asks for no more than this).
  tree.entries.reserve(std::min<std::size_t>(volume.fileCount, 1024) * 2);
  // The walk starts at the volume directory's key block, with owner -1 and depth 0.
  TreeWalk(source, tree).walkDirectory(format::kVolumeDirectoryKeyBlock, -1, 0);
  return tree;
}

}  // namespace brackwater::prodos
