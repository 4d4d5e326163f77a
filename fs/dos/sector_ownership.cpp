#include "fs/dos/sector_ownership.h"

#include <cstring>

#include "fs/dos/format.h"

namespace brackwater {
namespace {

// The owner array holds a live file's index, or one of these codes. A
// catalog chain of at most 640 sectors holds at most 4,480 entries, so no
// file's index reaches them.
constexpr std::uint16_t kNobody = 0xFFFF;
constexpr std::uint16_t kCatalogCode = 0xFFFE;
constexpr std::uint16_t kVtocCode = 0xFFFD;
constexpr std::uint16_t kDosCode = 0xFFFC;
constexpr int kDosTracks = 3;

class PassingObserver final : public OwnershipObserver {
 public:
  void catalogChainBroken(SectorRef, const Fault&) override {}
  void entryAfterNeverUsed(int, SectorRef, int) override {}
  void listChainBroken(int, SectorRef, const Fault&) override {}
  void listOffsetWrong(int, SectorRef, std::int32_t, std::int32_t) override {}
  void claimedTwice(SectorOwner, SectorOwner, SectorRef) override {}
};

SectorOwner ownerOfCode(std::uint16_t code, bool isList) {
  switch (code) {
    case kNobody:
      return {};
    case kCatalogCode:
      return {OwnerKind::Catalog};
    case kVtocCode:
      return {OwnerKind::Vtoc};
    case kDosCode:
      return {OwnerKind::Dos};
    default:
      return {OwnerKind::File, code, isList};
  }
}

// Why a link could not be followed, as the reader's own faults say it.
Fault faultOfLookup(const DiskImage& image, SectorRef ref, const SectorLookup& lookup) {
  if (lookup.access == SectorAccess::Unreadable) {
    return {FaultKind::SectorUnreadable, Severity::Failure, ref, 0, 0, lookup.status};
  }
  bool trackOff = ref.track >= image.geometry().tracks;
  return {trackOff ? FaultKind::TrackOffTheDisk : FaultKind::SectorOffTheDisk, Severity::Failure, ref};
}

SectorRef linkAt(const Sector& sector, std::size_t at) { return {sector[at], sector[at + 1]}; }

}  // namespace

// One pass over the catalog chain, each live entry and each file's lists,
// every chain bounded by the sectors it has visited.
class OwnershipBuilder {
 public:
  OwnershipBuilder(SectorOwnership& owners, const DiskImage& image, OwnershipObserver& observer)
      : owners_(owners), image_(image), observer_(observer) {}

  void build() {
    owners_.owners_.fill(kNobody);
    if (!readFreeSectorMap()) return;
    claim(format::kVtocLocation, kVtocCode, false);
    claimDos();
    std::array<SectorRef, kMaxSectors> chain;
    int length = walkCatalogChain(chain);
    walkEntries(chain, length);
    for (int track = 0; track < kDosTracks; ++track) reserveTrack(track, kDosCode);
    reserveTrack(format::kVtocLocation.track, kCatalogCode);
  }

 private:
  bool readFreeSectorMap() {
    Geometry geometry = image_.geometry();
    if (geometry.tracks <= 0 || geometry.tracks > kMaxTracks || geometry.sectorsPerTrack <= 0 ||
        geometry.sectorsPerTrack > kMaxSectorsPerTrack) {
      return false;
    }
    SectorLookup vtoc = image_.lookup(format::kVtocLocation);
    if (vtoc.access != SectorAccess::Found) return false;
    owners_.geometry_ = geometry;
    owners_.vtocReadable_ = true;
    // The two bytes of a track read as one word, first byte high, hold the
    // track's sectors from bit 15 down, the highest sector first: on a
    // 16-sector disk sector s is bit s, on a 13-sector disk bit s + 3.
    int unused = kMaxSectorsPerTrack - geometry.sectorsPerTrack;
    unsigned sectorsOfTrack = (1u << geometry.sectorsPerTrack) - 1;
    for (int track = 0; track < geometry.tracks; ++track) {
      std::size_t at = format::kVtocFreeSectorMap +
                       format::kVtocFreeSectorMapBytesPerTrack * static_cast<std::size_t>(track);
      unsigned bits = static_cast<unsigned>((*vtoc.sector)[at] << 8 | (*vtoc.sector)[at + 1]);
      owners_.freeBits_[static_cast<std::size_t>(track)] =
          static_cast<std::uint16_t>((bits >> unused) & sectorsOfTrack);
    }
    return true;
  }

  // INIT marks every sector of tracks 0 to 2 in use on a disk it writes DOS
  // to: DOS then holds all of them before any file can.
  void claimDos() {
    if (image_.geometry().tracks < kDosTracks) return;
    for (int track = 0; track < kDosTracks; ++track) {
      if (owners_.freeBits_[static_cast<std::size_t>(track)] != 0) return;
    }
    owners_.dosOnDisk_ = true;
    for (int track = 0; track < kDosTracks; ++track) {
      for (int sector = 0; sector < image_.geometry().sectorsPerTrack; ++sector) {
        claim({static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)}, kDosCode, false);
      }
    }
  }

  int walkCatalogChain(std::array<SectorRef, kMaxSectors>& chain) {
    std::bitset<kMaxSectors> visited;
    int length = 0;
    SectorRef from{};
    SectorRef at = linkAt(image_.sectorAt(format::kVtocLocation), format::kVtocFirstCatalogLink);
    while (!at.isNone()) {
      SectorLookup lookup = image_.lookup(at);
      if (lookup.access != SectorAccess::Found) {
        observer_.catalogChainBroken(from, faultOfLookup(image_, at, lookup));
        break;
      }
      std::size_t index = static_cast<std::size_t>(image_.indexOf(at));
      if (visited.test(index)) {
        observer_.catalogChainBroken(from, {FaultKind::CatalogLoops, Severity::Failure, at});
        break;
      }
      visited.set(index);
      chain[static_cast<std::size_t>(length++)] = at;
      claim(at, kCatalogCode, false);
      from = at;
      at = linkAt(*lookup.sector, format::kCatalogNextLink);
    }
    return length;
  }

  void walkEntries(const std::array<SectorRef, kMaxSectors>& chain, int length) {
    owners_.files_.reserve(static_cast<std::size_t>(length * format::kEntriesPerCatalogSector));
    bool neverUsedSeen = false;
    for (int c = 0; c < length; ++c) {
      const Sector& sector = image_.sectorAt(chain[static_cast<std::size_t>(c)]);
      for (int i = 0; i < format::kEntriesPerCatalogSector; ++i) {
        const std::uint8_t* bytes =
            sector.data() + format::kFirstEntryOffset + format::kEntrySize * static_cast<std::size_t>(i);
        CatalogEntry entry(bytes);
        if (entry.kind() == CatalogEntry::Kind::Live) {
          int file = static_cast<int>(owners_.files_.size());
          owners_.files_.push_back(bytes);
          if (neverUsedSeen) observer_.entryAfterNeverUsed(file, chain[static_cast<std::size_t>(c)], i);
          walkLists(file, entry.firstList());
        }
        // DOS's own catalog walk ends at the first entry whose first byte is 0.
        if (bytes[format::kEntryFirstList] == 0) neverUsedSeen = true;
      }
    }
  }

  void walkLists(int file, SectorRef firstList) {
    std::uint16_t code = static_cast<std::uint16_t>(file);
    std::bitset<kMaxSectors> visited;
    SectorRef from{};
    std::int32_t expectedOffset = 0;
    for (SectorRef at = firstList; !at.isNone();) {
      SectorLookup lookup = image_.lookup(at);
      if (lookup.access != SectorAccess::Found) {
        observer_.listChainBroken(file, from, faultOfLookup(image_, at, lookup));
        return;
      }
      std::size_t index = static_cast<std::size_t>(image_.indexOf(at));
      if (visited.test(index)) {
        observer_.listChainBroken(file, from, {FaultKind::ListLoops, Severity::Failure, at});
        return;
      }
      visited.set(index);
      claim(at, code, true);
      const Sector& list = *lookup.sector;
      std::int32_t offset = readWord(&list[format::kListSectorOffset]);
      if (offset != expectedOffset) observer_.listOffsetWrong(file, at, offset, expectedOffset);
      claimPairs(code, list);
      expectedOffset += format::kPairsPerList;
      from = at;
      at = linkAt(list, format::kListNextLink);
    }
  }

  // Most of a list is (0, 0) pairs. Copied into whole words, the last one
  // padded with (0, 0), they are passed over sixteen pairs or four at a time.
  void claimPairs(std::uint16_t code, const Sector& list) {
    std::array<std::uint64_t, 32> words{};
    static_assert(sizeof words >= 2 * format::kPairsPerList);
    std::memcpy(words.data(), list.data() + format::kListFirstPair, 2 * format::kPairsPerList);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
    for (std::size_t group = 0; group < words.size(); group += 4) {
      if ((words[group] | words[group + 1] | words[group + 2] | words[group + 3]) == 0) continue;
      for (std::size_t word = group; word < group + 4; ++word) {
        if (words[word] == 0) continue;
        for (std::size_t pair = 0; pair < 4; ++pair) claimPair(code, bytes + 8 * word + 2 * pair);
      }
    }
  }

  // A pair off the disk holds nothing; reading the file reports it.
  void claimPair(std::uint16_t code, const std::uint8_t* pair) {
    SectorRef ref{pair[0], pair[1]};
    if (ref.isNone() || !image_.contains(ref)) return;
    claim(ref, code, false);
  }

  // What the map keeps in use on a reserved track and nothing claimed.
  void reserveTrack(int track, std::uint16_t code) {
    if (track >= image_.geometry().tracks) return;
    for (int sector = 0; sector < image_.geometry().sectorsPerTrack; ++sector) {
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      std::size_t index = static_cast<std::size_t>(image_.indexOf(ref));
      if (owners_.owners_[index] == kNobody && !owners_.isMarkedFree(ref)) claim(ref, code, false);
    }
  }

  void claim(SectorRef ref, std::uint16_t code, bool isList) {
    std::size_t index = static_cast<std::size_t>(image_.indexOf(ref));
    std::uint16_t holder = owners_.owners_[index];
    if (holder == kNobody) {
      owners_.owners_[index] = code;
      owners_.ownedBits_[ref.track] =
          static_cast<std::uint16_t>(owners_.ownedBits_[ref.track] | 1u << ref.sector);
      if (isList) owners_.lists_.set(index);
      return;
    }
    // A file that names one of its own sectors twice shares it with nobody.
    if (holder == code) return;
    observer_.claimedTwice(ownerOfCode(holder, owners_.lists_.test(index)), ownerOfCode(code, isList), ref);
  }

  SectorOwnership& owners_;
  const DiskImage& image_;
  OwnershipObserver& observer_;
};

SectorOwnership SectorOwnership::of(const DiskImage& image) {
  PassingObserver observer;
  return of(image, observer);
}

SectorOwnership SectorOwnership::of(const DiskImage& image, OwnershipObserver& observer) {
  SectorOwnership owners;
  OwnershipBuilder(owners, image, observer).build();
  return owners;
}

SectorOwner SectorOwnership::ownerOf(SectorRef ref) const {
  if (ref.track >= geometry_.tracks || ref.sector >= geometry_.sectorsPerTrack) return {};
  std::size_t index = static_cast<std::size_t>(ref.track * geometry_.sectorsPerTrack + ref.sector);
  return ownerOfCode(owners_[index], lists_.test(index));
}

FileName SectorOwnership::nameOf(SectorOwner owner) const {
  switch (owner.kind) {
    case OwnerKind::Nobody:
      return {};
    case OwnerKind::Catalog:
      return FileName("catalog");
    case OwnerKind::Vtoc:
      return FileName("VTOC");
    case OwnerKind::Dos:
      return FileName("DOS");
    case OwnerKind::File:
      break;
  }
  if (owner.file < 0 || owner.file >= fileCount()) return {};
  return catalogName(CatalogEntry(files_[static_cast<std::size_t>(owner.file)]));
}

}  // namespace brackwater
