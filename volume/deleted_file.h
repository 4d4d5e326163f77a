#pragma once

#include <cstdint>
#include <vector>

#include "image/disk_image.h"
#include "volume/catalog_entry.h"
#include "volume/file_facts.h"
#include "volume/track_sector_map.h"

namespace brackwater {

class SectorOwnership;  // volume/sector_ownership.h: which live file, list or DOS owns each sector

// A deleted entry as DOS left it: byte 0 set to 0xFF, the first list's track
// moved into the last byte of the name field. What can be known of the file
// it was, and how far its sectors can still be trusted.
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

// The facts of a deleted entry under its name as it was: its first 29
// characters and a blank, since the last byte of the name field holds the
// list's track. Its map is not read.
FileFacts describeDeletedEntry(const CatalogEntry& entry);

// What the program can tell about a deleted file: first its list chain from
// (entry byte 32, entry byte 1), followed quietly (a deleted file's broken
// chain is no fault of the volume), then, where the chain holds, its facts
// into `facts` and `map` by the same rules as a live file's, and which of its
// sectors are in doubt. `facts` comes from describeDeletedEntry; where the
// chain breaks it is left as it was.
DeletedFileRecovery recoverDeletedFile(const DiskImage& image, const SectorOwnership& owners,
                                       const CatalogEntry& entry, TrackSectorMap& map, FileFacts& facts);

}  // namespace brackwater
