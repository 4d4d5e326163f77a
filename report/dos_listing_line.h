#pragma once

#include <cstddef>

#include "host/bounded_text.h"
#include "fs/file_entry.h"

namespace brackwater {

// One line of DOS's catalog listing: lock, type letters, sector count, name,
// and for binary and BASIC files what their first data sector says. At most
// 66 characters, all of them printable.
using ListingLine = BoundedText<66>;

// The head of the line: lock, type letters, sector count and name.
ListingLine listingHead(const FileEntry& facts);

// The whole line: the head, then the binary and BASIC suffixes from the
// header words.
ListingLine listingLineOf(const FileEntry& facts);

// The same whole line written straight into `out`, which must have room for
// kListingLineScratch characters; returns the line's length (at most
// ListingLine::kCapacity). For the listing, which prints one per file.
inline constexpr std::size_t kListingLineScratch = 80;
std::size_t writeListingLine(const FileEntry& facts, char* out);

}  // namespace brackwater
