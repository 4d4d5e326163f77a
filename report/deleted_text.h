#pragma once

#include "host/bounded_text.h"
#include "report/finding_text.h"
#include "fs/recovery.h"
#include "fs/file_entry.h"

namespace brackwater {

// A deleted file's line: "DELETED", its listing line as it was, and what
// became of it:
//   DELETED  T 003 TREE2                         ; 2 of its 12 sectors may have been reused
//   DELETED  T 003 OLD NOTES                     ; its track/sector list is gone
// On a volume of blocks (ProDOS) the listing line is the entry's catalog
// line, and the end says whether every block is still free:
//   DELETED  NOTES            TXT      2 ...   ; its 2 blocks are all still free
using DeletedLine = BoundedText<160>;
DeletedLine deletedLine(const FileEntry& facts, const DeletedFileRecovery& recovery);

// Under VERBOSE: the deleted file's sectors that may have been reused, as one
// or more lines; nothing when there are none.
void wordDoubtfulSectors(const FileEntry& facts, const DeletedFileRecovery& recovery, LineSink emit);

}  // namespace brackwater
