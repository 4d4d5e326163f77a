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
using DeletedLine = BoundedText<160>;
DeletedLine deletedLine(const FileEntry& facts, const DeletedFileRecovery& recovery);

// Under VERBOSE: the deleted file's sectors that may have been reused, as one
// or more lines; nothing when there are none.
void wordDoubtfulSectors(const FileEntry& facts, const DeletedFileRecovery& recovery, LineSink emit);

}  // namespace brackwater
