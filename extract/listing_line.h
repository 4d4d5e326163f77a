#pragma once

#include <cstdint>

#include "common/bounded_text.h"
#include "common/console.h"
#include "volume/catalog_entry.h"
#include "volume/disk_image.h"
#include "volume/track_sector_map.h"

namespace brackwater {

// One line of the catalog listing: lock, type letters, sector count, name,
// and for binary and BASIC files what their first data sector says. At most
// 66 characters, all of them printable.
using ListingLine = BoundedText<66>;

// The words at the start of a binary or BASIC file's first data sector:
// bytes 0-1 (a binary file's load address, a BASIC program's length) and
// bytes 2-3 (a binary file's length).
struct HeaderWords {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
};

// Type bits of the catalog entry's type byte.
inline constexpr std::uint8_t kTypeBitsMask = 0x7F;
inline constexpr std::uint8_t kBinaryBit = 0x04;
inline constexpr std::uint8_t kBasicBits = 0x01 | 0x02;
inline bool isTextFile(std::uint8_t typeByte) { return (typeByte & kTypeBitsMask) == 0; }
inline bool isBinaryFile(std::uint8_t typeByte) { return (typeByte & kBinaryBit) != 0; }
inline bool isBasicFile(std::uint8_t typeByte) { return (typeByte & kBasicBits) != 0; }

// The head of the line: lock, type letters, sector count and name.
ListingLine startListingLine(const CatalogEntry& entry, const FileName& catalogName);

// Appends the binary and BASIC suffixes from the file's first data sector and
// hands back the words it read. Fails when that sector cannot be located.
bool completeListingLine(ListingLine& line, std::uint8_t typeByte, const TrackSectorMap& map,
                         const DiskImage& image, Console& console, HeaderWords& words);

}  // namespace brackwater
