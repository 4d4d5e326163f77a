#pragma once

#include <cstdint>

#include "image/disk_image.h"
#include "volume/catalog_entry.h"
#include "volume/fault.h"
#include "volume/track_sector_map.h"
#include "volume/volume_events.h"

namespace brackwater {

// The words at the start of a binary or BASIC file's first data sector:
// bytes 0-1 (a binary file's load address, a BASIC program's length) and
// bytes 2-3 (a binary file's length).
struct HeaderWords {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
};

// Everything known about one catalog entry: its names, type, lock and sector
// count from the entry, and once its lists are read, its map, the words of
// its header and its true length. Listing, writing and exports all read
// these facts; none reads the entry again.
struct FileFacts {
  CatalogEntry entry;
  FileName shownName;  // as the listing shows it: 30 characters
  FileName hostName;   // as a host file name
  std::uint8_t typeByte = 0;
  bool locked = false;
  std::uint16_t sectorCount = 0;

  const TrackSectorMap* map = nullptr;  // once read
  bool hasHeader = false;               // a binary or BASIC file whose header was read
  HeaderWords header;
  // The file's length by its type: a binary file's length word plus its
  // header, a BASIC program's plus its length word, a text file up to its
  // first zero byte or hole, anything else every sector the map spans.
  std::int32_t dataLength = 0;
  std::int32_t spannedLength = 0;  // every sector the map spans, holes included

  explicit FileFacts(const CatalogEntry& catalogEntry) : entry(catalogEntry) {}
  const std::uint8_t* rawName() const { return entry.nameBytes(); }
};

// The facts the entry itself holds: names, type, lock, sector count.
FileFacts describeEntry(const CatalogEntry& entry);

enum class FactsOutcome {
  Ready,   // map, header and length known
  Empty,   // the file holds no data at all
  Failed,  // a fault, already reported, keeps the facts from being known
};

// The header words of a binary or BASIC file from its first data sector, once
// `facts.map` is set; other files have none, and nothing is read for them.
bool readFileHeader(const DiskImage& image, VolumeEvents& events, FileFacts& facts);

// Reads the file's lists into `map`, then its header and its length.
FactsOutcome readFileFacts(const DiskImage& image, VolumeEvents& events, TrackSectorMap& map, FileFacts& facts);

}  // namespace brackwater
