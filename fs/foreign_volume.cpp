#include "fs/foreign_volume.h"

#include <algorithm>

#include "fs/dos/format.h"
#include "fs/dos/sector_order_judge.h"
#include "fs/pascal/pascal_volume.h"
#include "fs/prodos/prodos_volume.h"

namespace brackwater {
namespace {

// Block 2, where ProDOS and Apple Pascal keep their volume directories:
// its first half is DOS sector 11 of track 0 (the second is sector 10).
constexpr SectorRef kBlockTwoFirstHalf{0, 11};

bool vtocLooksLikeDos(const Sector& vtoc) {
  std::uint8_t sectors = vtoc[format::kVtocSectorsPerTrack];
  return (sectors == 13 || sectors == 16) && readWord(&vtoc[format::kVtocBytesPerSector]) == kSectorSize;
}

// ProDOS: no previous directory block, storage type $F with a name of 1 to 15 characters.
bool looksLikeProdosKeyBlock(const Sector& bytes) {
  return bytes[0] == 0 && bytes[1] == 0 && (bytes[4] & 0xF0) == 0xF0 && (bytes[4] & 0x0F) != 0;
}

// Apple Pascal: the directory's first block 0, the block after it 6, a name of 1 to 7 characters.
bool looksLikePascalDirectory(const Sector& bytes) {
  return readWord(&bytes[0]) == 0 && readWord(&bytes[2]) == 6 && bytes[6] >= 1 && bytes[6] <= 7;
}

bool everyByteTheSame(const DiskImage& image) {
  const std::uint8_t* bytes = image.bytes();
  const std::size_t size = static_cast<std::size_t>(image.geometry().sectorCount()) * kSectorSize;
  return std::all_of(bytes, bytes + size, [first = bytes[0]](std::uint8_t byte) { return byte == first; });
}

}  // namespace

ForeignVolume recogniseDumpContents(const DiskImage& image) {
  if (image.geometry().sectorsPerTrack != 16) return ForeignVolume::None;
  for (SectorView view : {SectorView::AsHeld, SectorView::OtherOrder}) {
    const Sector* block = sectorThrough(image, view, kBlockTwoFirstHalf);
    if (block != nullptr && looksLikeProdosKeyBlock(*block)) return ForeignVolume::Prodos;
    if (block != nullptr && looksLikePascalDirectory(*block)) return ForeignVolume::Pascal;
  }
  // A DOS volume whose VTOC is damaged: its own faults tell what is wrong.
  const Sector* vtoc = image.lookup(format::kVtocLocation).sector;
  if (vtoc != nullptr && vtocLooksLikeDos(*vtoc)) return ForeignVolume::None;
  for (SectorView view : {SectorView::AsHeld, SectorView::OtherOrder}) {
    if (countSoundCatalogEntries(image, view) > 0) return ForeignVolume::None;
  }
  return everyByteTheSame(image) ? ForeignVolume::Blank : ForeignVolume::NoFileSystem;
}

ForeignVolume recogniseForeignVolume(const DiskImage& image) {
  // The VTOC first: on a DOS disk no other track need be decoded.
  SectorLookup vtoc = image.lookup(format::kVtocLocation);
  if (vtoc.sector != nullptr && vtocLooksLikeDos(*vtoc.sector)) return ForeignVolume::None;
  if (image.unreadableSectorCount() == image.geometry().sectorCount()) return ForeignVolume::NoStandardSectors;
  if (image.geometry().sectorsPerTrack != 16) return ForeignVolume::None;
  SectorLookup block = image.lookup(kBlockTwoFirstHalf);
  if (block.sector == nullptr) return ForeignVolume::None;
  const Sector& bytes = *block.sector;
  // A ProDOS volume whose volume directory holds is read; one whose header
  // only begins like one is named, as damaged.
  if (looksLikeProdosKeyBlock(bytes)) return holdsProdosVolume(image) ? ForeignVolume::None : ForeignVolume::Prodos;
  if (looksLikePascalDirectory(bytes)) return holdsPascalVolume(image) ? ForeignVolume::None : ForeignVolume::Pascal;
  return ForeignVolume::None;
}

std::string_view describe(ForeignVolume volume) {
  switch (volume) {
    case ForeignVolume::None: return "a DOS volume";
    case ForeignVolume::NoStandardSectors: return "no track with standard sectors (a copy-protected or non-DOS disk)";
    case ForeignVolume::Prodos: return "a ProDOS volume whose volume directory header is damaged";
    case ForeignVolume::Pascal: return "an Apple Pascal volume";
    case ForeignVolume::Blank: return "no file system: every byte of it is the same, as on a blank disk";
    case ForeignVolume::NoFileSystem:
      return "no file system this program recognises (a boot-only or copy-protected disk, or a damaged one)";
  }
  return "an unknown volume";
}

}  // namespace brackwater
