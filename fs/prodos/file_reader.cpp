/*
 * Reads a fork's bytes by walking its storage with walkFork and a visitor. CopyVisitor copies each
 * data block into a zero-filled buffer of the chosen length. ExtentVisitor only notes the furthest
 * data position the fork's pointers name. finish turns the walk's fault list into a ForkBytes that
 * carries either the bytes or the first fault. readEntryFork picks the data or resource fork of a
 * tree entry and reads it either up to its end of file or up to its last allocated block.
 */
#include "fs/prodos/file_reader.h"

#include <algorithm>
#include <cstring>

#include "fs/prodos/fork_walk.h"

namespace brackwater::prodos {

namespace {

// Copies each data block into its place; the first unreadable block stops
// the copy.
struct CopyVisitor {
  const BlockSource& source;
  std::vector<std::uint8_t>& bytes;
  std::vector<Fault>& faults;
  const std::string& path;
  // The same faults vector is given to walkFork, so a fault found by the walk itself also stops
  // further copying.
  bool index(std::uint32_t, IndexKind) const { return faults.empty(); }
  void data(std::uint32_t position, std::uint32_t block) {
    if (!faults.empty()) return;
    const std::size_t at = std::size_t{position} * format::kBlockSize;
    // Positions past the buffer are skipped, so data the walk reaches beyond the length is never
    // read.
    if (at >= bytes.size()) return;
    const BlockLookup lookup = source.block(block);
    if (lookup.status != BlockStatus::Read) {
      faults.push_back(Fault{FaultKind::BlockUnreadable, block, path, 0, 0, {}});
      return;
    }
    // The last block is cut to the buffer's end; positions the walk never visits stay zero.
    std::memcpy(bytes.data() + at, lookup.bytes, std::min(format::kBlockSize, bytes.size() - at));
  }
};

// The highest data position the fork's index names, plus one.
struct ExtentVisitor {
  std::uint32_t end = 0;
  bool index(std::uint32_t, IndexKind) const { return true; }
  void data(std::uint32_t position, std::uint32_t) { end = std::max(end, position + 1); }
};

// On any fault the bytes are dropped and only the first fault is returned.
ForkBytes finish(std::vector<std::uint8_t> bytes, std::vector<Fault>& faults) {
  ForkBytes result;
  if (!faults.empty()) {
    result.fault = faults.front();
    return result;
  }
  result.ok = true;
  result.bytes = std::move(bytes);
  return result;
}

ForkBytes copyFork(const BlockSource& source, std::uint32_t totalBlocks, const Fork& fork, std::size_t length,
                   const std::string& path) {
  std::vector<std::uint8_t> bytes(length, 0);
  std::vector<Fault> faults;
  CopyVisitor copy{source, bytes, faults, path};
  // The walk is limited to the positions the length needs.
  walkFork(source, totalBlocks, fork, positionsFor(static_cast<std::uint32_t>(length)), copy, faults, path);
  return finish(std::move(bytes), faults);
}

}  // namespace

ForkBytes readFork(const BlockSource& source, std::uint32_t totalBlocks, const Fork& fork, const std::string& path) {
  return copyFork(source, totalBlocks, fork, fork.eof, path);
}

ForkBytes readAllocatedBlocks(const BlockSource& source, std::uint32_t totalBlocks, const Fork& fork,
                              const std::string& path) {
  ExtentVisitor extent;
  std::vector<Fault> faults;
  // Faults from this measuring walk are not returned; copyFork walks again and reports its own.
  walkFork(source, totalBlocks, fork, kAllPositions, extent, faults, path);
  const std::size_t allocated = std::size_t{extent.end} * format::kBlockSize;
  // The length is the larger of end of file and the end of the last allocated block. So a fork
  // whose end of file stops mid-block comes back padded with that block's remaining bytes.
  return copyFork(source, totalBlocks, fork, std::max<std::size_t>(allocated, fork.eof), path);
}

ForkBytes readEntryFork(const BlockSource& source, const Tree& tree, std::size_t entry, ForkChoice choice,
                        bool allocatedBlocks) {
  ForkBytes none;
  // An out-of-range entry returns a ForkBytes left as constructed, with no fault filled in.
  if (entry >= tree.entries.size()) return none;
  const Entry& facts = tree.entries[entry];
  const std::string path = tree.joinedPathOf(entry);
  // An entry whose forks are not known, or a request for the resource fork of an entry that is not
  // extended, fails with StorageTypeWrong, carrying the entry's storage type as its value.
  if (!facts.forksKnown || (choice == ForkChoice::Resource && !facts.isExtended())) {
    none.fault = Fault{FaultKind::StorageTypeWrong, facts.entryBlock, path, facts.storageType, 0, {}};
    return none;
  }
  const Fork& fork = choice == ForkChoice::Data ? facts.dataFork : facts.resourceFork;
  return allocatedBlocks ? readAllocatedBlocks(source, tree.volume.totalBlocks, fork, path)
                         : readFork(source, tree.volume.totalBlocks, fork, path);
}

}  // namespace brackwater::prodos
