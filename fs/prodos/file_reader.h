#pragma once

// A fork's bytes: exactly end-of-file long, holes (and blocks the structure
// cannot reach) read as zeros. Fails, with the fault that stopped it, when
// an index or data block it needs is off the volume or unreadable.

#include <cstdint>
#include <string>
#include <vector>

#include "fs/prodos/block_source.h"
#include "fs/prodos/fault.h"
#include "fs/prodos/tree.h"

namespace brackwater::prodos {

struct ForkBytes {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  Fault fault;  // when not ok
};

ForkBytes readFork(const BlockSource& source, std::uint32_t totalBlocks, const Fork& fork, const std::string& path);

// Every block the fork's index reaches, up to its last allocated block
// (and never shorter than end of file), holes as zeros: what a copy that
// keeps the tail past end of file writes.
ForkBytes readAllocatedBlocks(const BlockSource& source, std::uint32_t totalBlocks, const Fork& fork,
                              const std::string& path);

// The forks of entry `entry` of `tree`; a directory, a Pascal area or an
// extended file whose key block could not be read has none.
enum class ForkChoice : std::uint8_t { Data, Resource };
ForkBytes readEntryFork(const BlockSource& source, const Tree& tree, std::size_t entry, ForkChoice choice,
                        bool allocatedBlocks = false);

}  // namespace brackwater::prodos
