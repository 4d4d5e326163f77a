#pragma once

#include <cstdint>

#include "host/bounded_text.h"
#include "image/disk_image.h"
#include "fs/dos/format.h"
#include "fs/file_entry.h"

namespace brackwater {

static_assert(kFileNameLength == format::kFileNameLength);

// One 35-byte file entry of a catalog sector, read in place.
class CatalogEntry {
 public:
  static constexpr std::size_t kSize = format::kEntrySize;
  enum class Kind { Live, Deleted, Unused };

  explicit CatalogEntry(const std::uint8_t* bytes) : bytes_(bytes) {}

  // Deleted: 0xFF in the first byte. Unused: a (0, 0) list link. Anything
  // else is live, also a first list on track 0.
  Kind kind() const {
    if (bytes_[format::kEntryFirstList] == format::kDeletedMark) return Kind::Deleted;
    if (firstList().isNone()) return Kind::Unused;
    return Kind::Live;
  }
  // Never used, as DOS's CATALOG tells: a list track of 0. DOS fills the
  // catalog in order, so no entry after it was ever used either.
  bool isNeverUsed() const { return bytes_[format::kEntryFirstList] == 0; }
  SectorRef firstList() const { return {bytes_[format::kEntryFirstList], bytes_[format::kEntryFirstList + 1]}; }
  std::uint8_t typeByte() const { return bytes_[format::kEntryTypeByte]; }
  bool isLocked() const { return (typeByte() & format::kLockedBit) != 0; }
  const std::uint8_t* nameBytes() const { return bytes_ + format::kEntryName; }
  std::uint16_t sectorCount() const { return readWord(bytes_ + format::kEntrySectorCount); }
  const std::uint8_t* bytes() const { return bytes_; }

 private:
  const std::uint8_t* bytes_;
};

// The name as the listing shows it: always 30 characters, bit 7 cleared,
// control characters shown as '_'.
FileName catalogName(const CatalogEntry& entry);

// Both names at once: the name as the listing shows it and as fixedName()
// gives it.
void catalogNames(const CatalogEntry& entry, FileName& shownName, FileName& hostName);

// The letters the listing shows for a type byte's type bits.
std::string_view typeLettersOf(std::uint8_t typeByte);

// What kind of file the type byte names, and the same type in ProDOS terms.
FileKind fileKindOf(std::uint8_t typeByte);
std::uint8_t prodosFileTypeOf(std::uint8_t typeByte);

// The name as a host file name: the catalog name with ':', '/' and '\'
// replaced by '_' and trailing blanks cut off; empty for a name of blanks.
FileName fixedName(const FileName& catalogName);

}  // namespace brackwater
