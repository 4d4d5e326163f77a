#pragma once

// The CP/M directory read from its 2,048 bytes: whether it holds together
// as one, and its files, each gathered from its extents. Nothing here
// trusts a number of the directory.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fs/cpm/format.h"

namespace brackwater::cpm {

// Whether all 64 entries are what CP/M writes: unused ($E5), a file of
// user 0-15, an entry of user 16-31 (no file: a reservation such as the
// boot tracks'), CP/M 3's label ($20) and date stamps ($21); a file's name
// printable and not starting with a blank, its extent and record counts in
// range.
bool holdsDirectory(std::span<const std::uint8_t> directory);

struct Extent {
  std::uint16_t number = 0;   // EX + 32 * S2
  std::uint8_t records = 0;   // RC as stored (may be past 128)
  std::uint8_t entry = 0;     // its place in the directory, 0-63
  std::array<std::uint8_t, format::kMapSlots> map{};
  // Read as the file's: the first entry of its number, within the disk's reach.
  bool read = true;
  // Records it gives: RC, no more than an extent holds.
  int recordsRead() const { return records > format::kRecordsPerExtent ? format::kRecordsPerExtent : records; }
};

struct File {
  std::uint8_t user = 0;
  std::string name;  // "NAME.EXT", blanks cut, bit 7 cleared; no dot with a blank extension
  bool readOnly = false;
  bool system = false;
  bool archived = false;
  std::vector<Extent> extents;  // by extent number; entries of one number in directory order
  // Records from the start of the file to the end of its last read extent.
  std::uint32_t records() const;
};

// The files of users 0-15, by user, then in the order their first entries
// stand in the directory. Entries of other kinds are passed over.
std::vector<File> readFiles(std::span<const std::uint8_t> directory);

}  // namespace brackwater::cpm
