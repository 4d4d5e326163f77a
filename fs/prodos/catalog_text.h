#pragma once

// A ProDOS directory listed the way BASIC.SYSTEM's 80-column CATALOG lists
// it: the directory's path, a heading, a line per entry and the totals.
//
// Columns of an entry line (from 0), 80 in all:
//   0      lock mark: '*' when the file may not be written, renamed or destroyed
//   1-15   name, left aligned
//   17-20  type: its abbreviation, or $xx
//   21-27  blocks used, right aligned
//   30-44  modified, DD-MON-YY HH:MM (two digits each, zero-padded) or <NO DATE>
//   47-61  created, the same
//   63-70  end of file, right aligned
//   73-    subtype: R=llll (record length) for TXT, A=$xxxx (aux type) for
//          every other type but DIR, nothing for DIR
// The heading puts its words over the same columns. Trailing spaces are cut.

#include <cstdint>
#include <string>
#include <vector>

#include "fs/prodos/date_time.h"
#include "fs/prodos/tree.h"

namespace brackwater::prodos {

// "/VOLUME/SUB/DIR"
std::string catalogPathLine(const std::string& volumeName, const std::vector<std::string>& path);
std::string catalogHeading();
std::string catalogLine(const Entry& entry);
// "BLOCKS FREE:  225     BLOCKS USED:   55     TOTAL BLOCKS:  280"
std::string catalogTotals(std::uint32_t freeBlocks, std::uint32_t totalBlocks);
// "15-NOV-89 12:34", or "<NO DATE>" when absent or impossible.
std::string catalogDate(const DateTime& stamp);

}  // namespace brackwater::prodos
