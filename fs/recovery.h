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
};

}  // namespace brackwater
