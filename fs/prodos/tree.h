#pragma once

// A ProDOS volume opened: its header and every entry, depth first in
// directory order (a subdirectory's entries right after its own entry),
// with the faults found on the way. Every walk is bounded: no directory
// block is read twice, links off the volume stop a chain, and
// subdirectories nest at most kMaxDirectoryDepth deep.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/prodos/block_source.h"
#include "fs/prodos/date_time.h"
#include "fs/prodos/fault.h"

namespace brackwater::prodos {

inline constexpr int kMaxDirectoryDepth = 32;  // a 64-character path reaches 31 deep

struct VolumeHeader {
  std::string name;  // lower-case bits applied
  std::uint16_t totalBlocks = 0;
  std::uint16_t bitmapPointer = 0;
  std::uint16_t fileCount = 0;
  DateTime created;
  DateTime modified;  // GS/OS keeps it; usually absent
  std::uint8_t version = 0;
  std::uint8_t minVersion = 0;
  std::uint8_t access = 0;
};

// One fork: its own storage type (seedling, sapling or tree), key block,
// blocks used and length.
struct Fork {
  std::uint8_t storageType = 0;
  std::uint16_t keyBlock = 0;
  std::uint16_t blocksUsed = 0;
  std::uint32_t eof = 0;
};

struct Entry {
  std::int32_t parent = -1;  // index of the subdirectory entry holding it; -1: the volume directory
  int depth = 0;             // 0 in the volume directory
  std::string name;          // lower-case bits applied
  std::uint8_t storageType = 0;
  std::uint8_t fileType = 0;
  std::uint16_t auxType = 0;
  std::uint16_t keyPointer = 0;
  std::uint16_t blocksUsed = 0;
  std::uint32_t eof = 0;
  std::uint8_t access = 0;
  DateTime created;
  DateTime modified;
  std::uint16_t headerPointer = 0;
  std::uint16_t entryBlock = 0;    // the directory block holding the entry
  std::uint8_t entryNumber = 0;    // its slot there, from 1
  // Seedling, sapling and tree files: the data fork is the entry itself.
  // Extended files: both forks from the extended key block, when it could
  // be read (forksKnown).
  bool forksKnown = false;
  Fork dataFork;
  Fork resourceFork;

  bool isDirectory() const;
  bool isExtended() const;
  // No write, rename or destroy access: what catalogs show as locked.
  bool locked() const;
};

// A directory's chain of blocks, in order, and whose it is.
struct DirectoryChain {
  std::int32_t entry = -1;  // the subdirectory entry; -1 for the volume directory
  std::vector<std::uint16_t> blocks;
};

struct Tree {
  VolumeHeader volume;
  std::vector<Entry> entries;
  std::vector<DirectoryChain> directories;
  std::vector<Fault> faults;

  // Names from the volume root down to the entry (volume name left out).
  std::vector<std::string> pathOf(std::size_t entry) const;
  std::string joinedPathOf(std::size_t entry) const;  // joined by '/'
};

// Nothing when block 2 is not a volume directory key block (see
// holdsVolumeDirectory for `mayBeCutShort`).
std::optional<Tree> readTree(const BlockSource& source, bool mayBeCutShort = false);

}  // namespace brackwater::prodos
