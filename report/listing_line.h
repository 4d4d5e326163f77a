#pragma once

#include "host/bounded_text.h"
#include "fs/file_entry.h"

namespace brackwater {

// One line of the catalog listing: lock, type letters, sector count, name,
// and for binary and BASIC files what their first data sector says. At most
// 66 characters, all of them printable.
using ListingLine = BoundedText<66>;

// The type letters as the line shows them: 'T' for a text file, then one
// letter for each type bit, highest first ("B", "BA", "LR").

// The head of the line: lock, type letters, sector count and name.
ListingLine listingHead(const FileEntry& facts);

// The whole line: the head, then the binary and BASIC suffixes from the
// header words.
ListingLine listingLineOf(const FileEntry& facts);

}  // namespace brackwater
