#pragma once

#include <cstdint>

#include "common/bounded_text.h"
#include "volume/disk_image.h"

namespace brackwater {

inline constexpr std::size_t kFileNameLength = 30;
using FileName = BoundedText<kFileNameLength>;

// One 35-byte file entry of a catalog sector, read in place.
class CatalogEntry {
 public:
  static constexpr std::size_t kSize = 35;
  enum class Kind { Live, Deleted, Unused };

  explicit CatalogEntry(const std::uint8_t* bytes) : bytes_(bytes) {}

  // Deleted: 0xFF in the first byte. Unused: a (0, 0) list link. Anything
  // else is live, also a first list on track 0.
  Kind kind() const {
    if (bytes_[0] == 0xFF) return Kind::Deleted;
    if (bytes_[0] == 0 && bytes_[1] == 0) return Kind::Unused;
    return Kind::Live;
  }
  SectorRef firstList() const { return {bytes_[0], bytes_[1]}; }
  std::uint8_t typeByte() const { return bytes_[2]; }
  bool isLocked() const { return (bytes_[2] & 0x80) != 0; }
  const std::uint8_t* nameBytes() const { return bytes_ + 3; }
  std::uint16_t sectorCount() const { return readWord(bytes_ + 33); }

 private:
  const std::uint8_t* bytes_;
};

// The name as the listing shows it: always 30 characters, bit 7 cleared,
// control characters shown as '_'.
FileName catalogName(const CatalogEntry& entry);

// The name as a host file name: the catalog name with ':', '/' and '\'
// replaced by '_' and trailing blanks cut off; empty for a name of blanks.
FileName fixedName(const FileName& catalogName);

}  // namespace brackwater
