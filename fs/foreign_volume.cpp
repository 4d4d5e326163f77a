#include "fs/foreign_volume.h"

#include "fs/dos/format.h"

namespace brackwater {
namespace {

// Block 2, where ProDOS and Apple Pascal keep their volume directories:
// its first half is DOS sector 11 of track 0 (the second is sector 10).
constexpr SectorRef kBlockTwoFirstHalf{0, 11};

bool vtocLooksLikeDos(const Sector& vtoc) {
  std::uint8_t sectors = vtoc[format::kVtocSectorsPerTrack];
  return (sectors == 13 || sectors == 16) && readWord(&vtoc[format::kVtocBytesPerSector]) == kSectorSize;
}

}  // namespace

ForeignVolume recogniseForeignVolume(const DiskImage& image) {
  // The VTOC first: on a DOS disk no other track need be decoded.
  SectorLookup vtoc = image.lookup(format::kVtocLocation);
  if (vtoc.sector != nullptr && vtocLooksLikeDos(*vtoc.sector)) return ForeignVolume::None;
  if (image.unreadableSectorCount() == image.geometry().sectorCount()) return ForeignVolume::NoStandardSectors;
  if (image.geometry().sectorsPerTrack != 16) return ForeignVolume::None;
  SectorLookup block = image.lookup(kBlockTwoFirstHalf);
  if (block.sector == nullptr) return ForeignVolume::None;
  const Sector& bytes = *block.sector;
  // ProDOS: no previous directory block, storage type $F with a name of 1 to 15 characters.
  if (bytes[0] == 0 && bytes[1] == 0 && (bytes[4] & 0xF0) == 0xF0 && (bytes[4] & 0x0F) != 0) {
    return ForeignVolume::Prodos;
  }
  // Apple Pascal: the directory's first block 0, the block after it 6, a name of 1 to 7 characters.
  if (readWord(&bytes[0]) == 0 && readWord(&bytes[2]) == 6 && bytes[6] >= 1 && bytes[6] <= 7) {
    return ForeignVolume::Pascal;
  }
  return ForeignVolume::None;
}

std::string_view describe(ForeignVolume volume) {
  switch (volume) {
    case ForeignVolume::None: return "a DOS volume";
    case ForeignVolume::NoStandardSectors: return "no track with standard sectors (a copy-protected or non-DOS disk)";
    case ForeignVolume::Prodos: return "a ProDOS volume";
    case ForeignVolume::Pascal: return "an Apple Pascal volume";
  }
  return "an unknown volume";
}

}  // namespace brackwater
