#pragma once

#include <vector>

#include "fs/file_entry.h"
#include "image/disk_image.h"

namespace brackwater {

// A deleted entry: what can be known of the file it was, and how far its sectors can still be trusted.
struct DeletedFileRecovery {
  SectorRef firstList{};                        // the list the entry named before deletion
  bool listsReadable = false;                   // the whole list chain can still be followed
  FactsOutcome outcome = FactsOutcome::Failed;  // the facts read through that chain
  int dataSectors = 0;                          // data sectors the lists name
  int listSectors = 0;                          // the lists themselves
  // Sectors of the file, data and lists, that now belong to a live file, the
  // catalog, the VTOC or DOS, or are marked in use in the VTOC: someone
  // else's data may stand there. In disk order, each once.
  std::vector<SectorRef> doubtfulSectors{};
  // A volume of blocks (ProDOS): dataSectors and listSectors count data and
  // index blocks, and listsReadable says the file was recovered by its index
  // with every block still free. When it was not, `unrecovered` says why.
  bool blocks = false;
  enum class Unrecovered : std::uint8_t {
    No,
    Directory,    // a deleted subdirectory: listed, never recovered
    LargeFile,    // neither a seedling nor a sapling (a tree, or blocks used and length that fit none)
    BlocksTaken,  // some of its blocks are in use again, or its index is unreadable
  };
  Unrecovered unrecovered = Unrecovered::No;
};

}  // namespace brackwater
