#include "fs/dos/sector_ownership.h"

#include <algorithm>
#include <cstring>

#include "fs/dos/format.h"
#include "fs/dos/vtoc.h"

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
    sectorsPerTrack_ = static_cast<std::size_t>(image_.geometry().sectorsPerTrack);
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
    Vtoc map(*vtoc.sector);
    for (int track = 0; track < geometry.tracks; ++track) {
      owners_.freeBits_[static_cast<std::size_t>(track)] = map.freeBitsOf(track, geometry.sectorsPerTrack);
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
    countFirstLists(chain, length);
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

  // How many live entries name each sector as their first list: only a
  // chain that several of them name is worth remembering.
  void countFirstLists(const std::array<SectorRef, kMaxSectors>& chain, int length) {
    firstListUses_.fill(0);
    std::size_t shared = 0;
    for (int c = 0; c < length; ++c) {
      const Sector& sector = image_.sectorAt(chain[static_cast<std::size_t>(c)]);
      for (int i = 0; i < format::kEntriesPerCatalogSector; ++i) {
        CatalogEntry entry(sector.data() + format::kFirstEntryOffset +
                           format::kEntrySize * static_cast<std::size_t>(i));
        if (entry.kind() != CatalogEntry::Kind::Live || !image_.contains(entry.firstList())) continue;
        std::uint8_t& uses = firstListUses_[static_cast<std::size_t>(image_.indexOf(entry.firstList()))];
        if (uses == 1) ++shared;
        if (uses < 2) ++uses;
      }
    }
    if (shared == 0) return;
    walkFrom_.fill(kNoWalk);
    walks_.reserve(shared);
  }

  // What a walk from a first list met: the sectors it claimed, and what it
  // told the observer, to be told again for each later file whose entry
  // names the same first list.
  struct ListWalk {
    std::bitset<kMaxSectors> claimed;
    std::vector<std::uint16_t> claimedInOrder;  // each sector of `claimed` once
    struct WrongOffset {
      SectorRef list;
      std::int32_t found;
      std::int32_t expected;
    };
    std::vector<WrongOffset> wrongOffsets;
    bool broken = false;
    SectorRef brokenFrom{};
    Fault fault{FaultKind::ListMissing};
  };

  void walkLists(int file, SectorRef firstList) {
    if (firstList.isNone()) return;
    if (!image_.contains(firstList)) {
      observer_.listChainBroken(file, {}, faultOfLookup(image_, firstList, image_.lookup(firstList)));
      return;
    }
    std::size_t first = static_cast<std::size_t>(image_.indexOf(firstList));
    if (firstListUses_[first] < 2) {
      walkChain(file, firstList, nullptr);
      return;
    }
    if (walkFrom_[first] != kNoWalk) {
      repeatWalk(file, walks_[static_cast<std::size_t>(walkFrom_[first])]);
      return;
    }
    walkFrom_[first] = static_cast<std::int16_t>(walks_.size());
    walks_.emplace_back();
    walkChain(file, firstList, &walks_.back());
  }

  // Walks the chain, and remembers what it met in `walk` unless that is null.
  void walkChain(int file, SectorRef firstList, ListWalk* walk) {
    std::uint16_t code = static_cast<std::uint16_t>(file);
    std::bitset<kMaxSectors> visited;
    SectorRef from{};
    std::int32_t expectedOffset = 0;
    for (SectorRef at = firstList; !at.isNone();) {
      SectorLookup lookup = image_.lookup(at);
      if (lookup.access != SectorAccess::Found) {
        chainBroke(file, from, faultOfLookup(image_, at, lookup), walk);
        return;
      }
      std::size_t index = static_cast<std::size_t>(image_.indexOf(at));
      if (visited.test(index)) {
        chainBroke(file, from, {FaultKind::ListLoops, Severity::Failure, at}, walk);
        return;
      }
      visited.set(index);
      claimInWalk(at, code, true, walk);
      const Sector& list = *lookup.sector;
      std::int32_t offset = readWord(&list[format::kListSectorOffset]);
      if (offset != expectedOffset) {
        if (walk != nullptr) walk->wrongOffsets.push_back({at, offset, expectedOffset});
        observer_.listOffsetWrong(file, at, offset, expectedOffset);
      }
      claimPairs(code, list, walk);
      expectedOffset += format::kPairsPerList;
      from = at;
      at = linkAt(list, format::kListNextLink);
    }
  }

  void chainBroke(int file, SectorRef from, const Fault& fault, ListWalk* walk) {
    if (walk != nullptr) {
      walk->broken = true;
      walk->brokenFrom = from;
      walk->fault = fault;
    }
    observer_.listChainBroken(file, from, fault);
  }

  // The file's entry names a first list an earlier file's walk started
  // from: the chain is the same, and so is all it claims and all it meets.
  // Every sector of it already has a holder, the earlier file if nobody
  // before it.
  void repeatWalk(int file, const ListWalk& walk) {
    std::uint16_t code = static_cast<std::uint16_t>(file);
    for (std::uint16_t index : walk.claimedInOrder) {
      SectorRef ref{static_cast<std::uint8_t>(index / sectorsPerTrack_),
                    static_cast<std::uint8_t>(index % sectorsPerTrack_)};
      claimAt(index, ref, code, false);
    }
    for (const ListWalk::WrongOffset& wrong : walk.wrongOffsets) {
      observer_.listOffsetWrong(file, wrong.list, wrong.found, wrong.expected);
    }
    if (walk.broken) observer_.listChainBroken(file, walk.brokenFrom, walk.fault);
  }

  // Most of a list is (0, 0) pairs. Copied into whole words, the last one
  // padded with (0, 0), they are passed over sixteen pairs or four at a time.
  void claimPairs(std::uint16_t code, const Sector& list, ListWalk* walk) {
    std::array<std::uint64_t, 32> words{};
    static_assert(sizeof words >= 2 * format::kPairsPerList);
    std::memcpy(words.data(), list.data() + format::kListFirstPair, 2 * format::kPairsPerList);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(words.data());
    for (std::size_t group = 0; group < words.size(); group += 4) {
      if ((words[group] | words[group + 1] | words[group + 2] | words[group + 3]) == 0) continue;
      for (std::size_t word = group; word < group + 4; ++word) {
        if (words[word] == 0) continue;
        for (std::size_t pair = 0; pair < 4; ++pair) claimPair(code, bytes + 8 * word + 2 * pair, walk);
      }
    }
  }

  // A pair off the disk holds nothing; reading the file reports it.
  void claimPair(std::uint16_t code, const std::uint8_t* pair, ListWalk* walk) {
    SectorRef ref{pair[0], pair[1]};
    if (ref.isNone() || !image_.contains(ref)) return;
    claimInWalk(ref, code, false, walk);
  }

  void claimInWalk(SectorRef ref, std::uint16_t code, bool isList, ListWalk* walk) {
    std::size_t index = static_cast<std::size_t>(image_.indexOf(ref));
    if (walk != nullptr && !walk->claimed.test(index)) {
      walk->claimed.set(index);
      walk->claimedInOrder.push_back(static_cast<std::uint16_t>(index));
    }
    claimAt(index, ref, code, isList);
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
    claimAt(static_cast<std::size_t>(image_.indexOf(ref)), ref, code, isList);
  }

  // The first claim holds the sector; the later ones are counted, the first
  // few kept. An owner's claims come one after another (a file's all while
  // its lists are walked), so a claim by the owner that claimed the sector
  // last is one it made already: a file that names one of its own sectors
  // twice shares it with nobody.
  void claimAt(std::size_t index, SectorRef ref, std::uint16_t code, bool isList) {
    std::uint16_t& holder = owners_.owners_[index];
    if (holder == kNobody) {
      holder = code;
      owners_.ownedBits_[ref.track] = static_cast<std::uint16_t>(owners_.ownedBits_[ref.track] | 1u << ref.sector);
      if (isList) owners_.lists_.set(index);
      return;
    }
    if (holder == code) return;
    std::uint16_t& later = owners_.laterClaims_[index];
    if (later != 0 && lastClaimer_[index] == code) return;
    lastClaimer_[index] = code;
    if (later < kClaimantsKept - 1) {
      owners_.laterClaimants_[index][later] = code;
      owners_.sharedBits_[ref.track] = static_cast<std::uint16_t>(owners_.sharedBits_[ref.track] | 1u << ref.sector);
    }
    ++later;
  }

  static constexpr std::int16_t kNoWalk = -1;

  SectorOwnership& owners_;
  const DiskImage& image_;
  OwnershipObserver& observer_;
  std::size_t sectorsPerTrack_ = 1;
  std::array<std::uint16_t, kMaxSectors> lastClaimer_;  // read only where a sector has later claims
  // Per first list: the walk that started there, an index into walks_.
  std::array<std::int16_t, kMaxSectors> walkFrom_{};
  std::array<std::uint8_t, kMaxSectors> firstListUses_{};  // 0, 1, or 2 for several
  std::vector<ListWalk> walks_;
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

SectorClaims SectorOwnership::claimsOf(SectorRef ref) const {
  SectorClaims claims;
  if (ref.track >= geometry_.tracks || ref.sector >= geometry_.sectorsPerTrack) return claims;
  std::size_t index = static_cast<std::size_t>(ref.track * geometry_.sectorsPerTrack + ref.sector);
  if (owners_[index] == kNobody) return claims;
  claims.count = 1 + laterClaims_[index];
  claims.first[0] = ownerOfCode(owners_[index], lists_.test(index));
  for (int i = 1; i < std::min(claims.count, kClaimantsKept); ++i) {
    claims.first[static_cast<std::size_t>(i)] =
        ownerOfCode(laterClaimants_[index][static_cast<std::size_t>(i - 1)], false);
  }
  return claims;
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
