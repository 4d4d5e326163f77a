#pragma once

// Deleted entries: slots whose storage type is 0 but whose name survives.
//
// ProDOS's DESTROY clears the entry's first byte (storage type and name
// length), frees every block in the bitmap and leaves the rest of the entry
// alone; index blocks have been seen with their two halves exchanged. A
// deleted seedling (blocks used 1) or sapling (2 to 257 blocks, end of file
// within 128 KiB) is recoverable when its key block and every block its
// index names lie on the volume, are free in the bitmap and claimed by no
// live entry, and the pointers found plus the index block make the entry's
// blocks used. The index is read both ways; when both fit, the exchanged
// halves are taken, as that is what ProDOS leaves. Trees and directories
// are listed, never recovered.

#include <cstdint>
#include <string>
#include <vector>

#include "fs/prodos/block_source.h"
#include "fs/prodos/date_time.h"
#include "fs/prodos/file_reader.h"
#include "fs/prodos/tree.h"
#include "fs/prodos/usage.h"

namespace brackwater::prodos {

struct DeletedEntry {
  std::int32_t parent = -1;  // the subdirectory entry whose directory held it; -1: the volume directory
  std::string name;          // as far as it survives
  std::uint16_t entryBlock = 0;
  std::uint8_t entryNumber = 0;
  std::uint8_t fileType = 0;
  std::uint16_t auxType = 0;
  std::uint16_t keyPointer = 0;
  std::uint16_t blocksUsed = 0;
  std::uint32_t eof = 0;
  DateTime created;
  DateTime modified;
  // What it was, as far as can be told: seedling, sapling, or 0 (a tree,
  // a directory or something that cannot be told).
  std::uint8_t storageType = 0;
  bool recoverable = false;
  bool halvesExchanged = false;  // a sapling whose index was read with its halves exchanged
};

std::vector<DeletedEntry> findDeleted(const BlockSource& source, const Tree& tree, const Usage& usage);

// The bytes of a recoverable deleted entry, exactly its end of file.
ForkBytes recoverDeleted(const BlockSource& source, const Tree& tree, const DeletedEntry& entry);

}  // namespace brackwater::prodos
