#include "fs/dos/sector_order_judge.h"

#include <bitset>
#include <cstring>

#include "image/sector_order.h"
#include "fs/dos/format.h"

namespace brackwater {
namespace {

bool onDiskOrNone(const DiskImage& image, SectorRef ref) { return ref.isNone() || image.contains(ref); }

// A track/sector list as DOS writes one: its next link and all 122 pairs
// either (0, 0) or on the disk, and at least one pair naming a sector. A
// sector of zeros, common on any disk, is no list here: in the wrong order
// it would pass for one.
// The pairs are looked at four at a time, as the 16-bit lanes of a word:
// the track in a lane's low byte, the sector in its high byte. On a disk of
// 16 sectors and T tracks a pair is on the disk when its sector has no bit
// above the fourth and its track plus 256 - T stays below 256.
bool looksLikeList(const DiskImage& image, const Sector& list) {
  if (!onDiskOrNone(image, {list[format::kListNextLink], list[format::kListNextLink + 1]})) return false;
  static_assert(format::kListFirstPair + 2 * format::kPairsPerList == kSectorSize);
  constexpr std::uint64_t kLanes = 0x0001000100010001u;
  const std::uint64_t past = (256u - static_cast<unsigned>(image.geometry().tracks)) * kLanes;
  std::uint64_t any = 0;
  std::uint64_t off = 0;
  auto look = [&](std::uint64_t pairs) {
    any |= pairs;
    off |= (pairs & 0xF000 * kLanes) | (((pairs & 0x00FF * kLanes) + past) & 0x0100 * kLanes);
  };
  // Whole words up to the last two pairs, then those two on their own.
  constexpr std::size_t kWholeWordsEnd = kSectorSize - (kSectorSize - format::kListFirstPair) % 8;
  static_assert(kWholeWordsEnd < kSectorSize, "the pairs end inside a word");
  for (std::size_t at = format::kListFirstPair; at < kWholeWordsEnd; at += 8) {
    std::uint64_t pairs;
    std::memcpy(&pairs, &list[at], 8);
    look(pairs);
  }
  std::uint64_t lastPairs = 0;
  std::memcpy(&lastPairs, &list[kWholeWordsEnd], kSectorSize - kWholeWordsEnd);
  look(lastPairs);
  return off == 0 && any != 0;
}

bool soundEntry(const DiskImage& image, SectorView view, const std::uint8_t* entry) {
  if (entry[format::kEntryFirstList] == format::kDeletedMark) return false;
  SectorRef list{entry[format::kEntryFirstList], entry[format::kEntryFirstList + 1]};
  if (list.isNone()) return false;  // an unused entry
  // Every character printable, bit 7 aside: no byte of the low seven bits
  // below $20, none $7F. Eight at a time, the last word overlapping.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  static_assert(format::kFileNameLength >= 8);
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{16}, format::kFileNameLength - 8}) {
    std::uint64_t word;
    std::memcpy(&word, entry + format::kEntryName + at, sizeof word);
    word &= 0x7F * kOnes;
    std::uint64_t control = (word - 0x20 * kOnes) & ~word & kHighBits;
    std::uint64_t deleteChar = ((word ^ 0x7F * kOnes) - kOnes) & ~(word ^ 0x7F * kOnes) & kHighBits;
    if ((control | deleteChar) != 0) return false;
  }
  const Sector* listSector = sectorThrough(image, view, list);
  return listSector != nullptr && looksLikeList(image, *listSector);
}

}  // namespace

const Sector* sectorThrough(const DiskImage& image, SectorView view, SectorRef ref) {
  if (ref.isNone()) return nullptr;
  if (view == SectorView::OtherOrder && ref.sector < kProdosPositionOfDosSector.size()) {
    ref.sector = kProdosPositionOfDosSector[ref.sector];
  }
  return image.lookup(ref).sector;
}

int countSoundCatalogEntries(const DiskImage& image, SectorView view, int enough) {
  if (image.geometry().sectorsPerTrack != 16 || enough <= 0) return 0;
  const Sector* vtoc = sectorThrough(image, view, format::kVtocLocation);
  if (vtoc == nullptr) return 0;
  std::bitset<kMaxSectors> visited;
  SectorRef link{(*vtoc)[format::kVtocFirstCatalogLink], (*vtoc)[format::kVtocFirstCatalogLink + 1]};
  int sound = 0;
  for (;;) {
    const Sector* sector = sectorThrough(image, view, link);
    if (sector == nullptr) return sound;
    std::size_t index = static_cast<std::size_t>(image.indexOf(link));
    if (visited.test(index)) return sound;
    visited.set(index);
    for (int i = 0; i < format::kEntriesPerCatalogSector; ++i) {
      const std::uint8_t* entry =
          sector->data() + format::kFirstEntryOffset + format::kEntrySize * static_cast<std::size_t>(i);
      sound += soundEntry(image, view, entry);
      if (sound >= enough) return sound;
    }
    link = {(*sector)[format::kCatalogNextLink], (*sector)[format::kCatalogNextLink + 1]};
  }
}

OrderVerdict judgeSectorOrder(const DiskImage& image) {
  // A disk in its right order gives few sound entries the other way; its
  // own count need only reach that many, since the name's order wins ties.
  int inOtherOrder = countSoundCatalogEntries(image, SectorView::OtherOrder);
  return {countSoundCatalogEntries(image, SectorView::AsHeld, inOtherOrder), inOtherOrder};
}

}  // namespace brackwater
