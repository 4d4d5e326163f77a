#pragma once

// The catalog of a volume with directories (ProDOS), as BASIC.SYSTEM's
// 80-column CATALOG lists it: each directory's path, a heading, a line per
// entry and the totals.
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

#include "fs/file_entry.h"
#include "fs/volume_events.h"
#include "host/bounded_text.h"

namespace brackwater {

using CatalogText = BoundedText<96>;

CatalogText prodosCatalogHeading();
CatalogText prodosCatalogLine(const FileEntry& entry);
// The same written into `into`, without the copy; returns its length, which
// leaves room for one more character (a newline).
inline constexpr std::size_t kCatalogLineRoom = CatalogText::kCapacity + 1;
std::size_t writeProdosCatalogLine(const FileEntry& entry, char (&into)[kCatalogLineRoom]);
// "BLOCKS FREE:  225     BLOCKS USED:   55     TOTAL BLOCKS:  280"
CatalogText prodosCatalogTotals(std::uint32_t freeBlocks, std::uint32_t totalBlocks);
// "15-NOV-89 12:34", or "<NO DATE>".
CatalogText prodosCatalogDate(const DateStamp& stamp);

}  // namespace brackwater
