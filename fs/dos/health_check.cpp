#include "fs/dos/health_check.h"
#include "fs/dos/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace brackwater {
namespace {

SectorOwner fileOwner(int file) { return {OwnerKind::File, file}; }

// Catalog order for files, then the catalog, the VTOC and DOS.
auto ownerKey(const SectorOwner& owner) { return std::make_pair(owner.kind, owner.file); }

// Turns what building the ownership meets into findings as it goes.
class FindingCollector final : public OwnershipObserver {
 public:
  explicit FindingCollector(std::vector<HealthFinding>& findings) : findings_(findings) {}

  void catalogChainBroken(SectorRef from, const Fault& fault) override {
    findings_.push_back({.kind = FindingKind::CatalogChainBroken, .list = from, .fault = fault});
  }
  void entryAfterNeverUsed(int file, SectorRef catalogSector, int entryIndex) override {
    findings_.push_back({.kind = FindingKind::EntryAfterNeverUsed,
                         .fileOwner = fileOwner(file),
                         .list = catalogSector,
                         .entryIndex = entryIndex});
  }
  void listChainBroken(int file, SectorRef from, const Fault& fault) override {
    findings_.push_back(
        {.kind = FindingKind::ListChainBroken, .fileOwner = fileOwner(file), .list = from, .fault = fault});
  }
  void listOffsetWrong(int file, SectorRef list, std::int32_t found, std::int32_t expected) override {
    findings_.push_back({.kind = FindingKind::ListOffsetWrong,
                         .fileOwner = fileOwner(file),
                         .list = list,
                         .offsetFound = found,
                         .offsetExpected = expected});
  }

 private:
  std::vector<HealthFinding>& findings_;
};

// One finding for each set of owners that claim sectors together, its
// sectors in disk order. The sets come in the order of their owners, each
// named as far as the ownership keeps them: a pair of files before a pair
// whose first file comes later, files in catalog order before the catalog,
// the VTOC and DOS.
void addCrossLinks(const DiskImage& image, const SectorOwnership& owners, std::vector<HealthFinding>& findings) {
  struct Shared {
    std::vector<std::pair<OwnerKind, int>> key{};  // the owners named, then how many claim it
    std::array<SectorOwner, kClaimantsKept> owners{};
    int named = 0;
    int count = 0;
    SectorRef sector{};
  };
  std::vector<Shared> shared;
  int tracks = std::min(image.geometry().tracks, kMaxTracks);
  for (int track = 0; track < tracks; ++track) {
    unsigned sharedBits = owners.sharedBitsOf(track);
    for (int sector = 0; sharedBits != 0; ++sector, sharedBits >>= 1) {
      if ((sharedBits & 1u) == 0) continue;
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      SectorClaims claims = owners.claimsOf(ref);
      Shared entry;
      entry.named = std::min(claims.count, kClaimantsKept);
      entry.count = claims.count;
      entry.sector = ref;
      entry.owners = claims.first;
      for (int i = 0; i < entry.named; ++i) entry.key.push_back(ownerKey(claims.first[static_cast<std::size_t>(i)]));
      entry.key.push_back({OwnerKind::Nobody, claims.count});
      shared.push_back(std::move(entry));
    }
  }
  std::stable_sort(shared.begin(), shared.end(), [](const Shared& a, const Shared& b) { return a.key < b.key; });
  for (std::size_t i = 0; i < shared.size(); ++i) {
    const Shared& s = shared[i];
    if (i == 0 || shared[i - 1].key != s.key) {
      HealthFinding finding{.kind = FindingKind::CrossLinked,
                            .fileOwner = {s.owners[0].kind, s.owners[0].file},
                            .otherFileOwner = {s.owners[1].kind, s.owners[1].file},
                            .claimants = s.count};
      for (std::size_t k = 2; k < static_cast<std::size_t>(s.named); ++k) {
        finding.moreOwners.push_back({s.owners[k].kind, s.owners[k].file});
      }
      findings.push_back(std::move(finding));
    }
    findings.back().sectors.push_back(s.sector);
  }
}

// The free-sector map against the owners, a track at once: what is used but
// marked free (one finding per owner), what is marked in use but owned by
// nobody, what could not be read, and how many sectors are free.
void compareWithFreeSectorMap(const DiskImage& image, const SectorOwnership& owners, HealthReport& report) {
  Geometry geometry = image.geometry();
  int tracks = std::min(geometry.tracks, kMaxTracks);
  int sectorsPerTrack = std::min(geometry.sectorsPerTrack, kMaxSectorsPerTrack);
  unsigned wholeTrack = (1u << sectorsPerTrack) - 1;
  std::vector<std::pair<SectorOwner, SectorRef>> usedButFree;
  HealthFinding lost{.kind = FindingKind::LostSectors};
  HealthFinding unreadable{.kind = FindingKind::UnreadableSectors};
  for (int track = 0; track < tracks; ++track) {
    for (int sector = 0; sector < sectorsPerTrack; ++sector) {
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      SectorStatus status = image.statusOf(ref);
      if (status == SectorStatus::Read) continue;
      // A sector whose data field was never written (DOS 3.2's INIT writes
      // none, and its DOS image leaves the end of track 2 unwritten) is
      // normal while it is free and nothing owns it, or it is DOS's.
      OwnerKind owner = owners.ownerOf(ref).kind;
      bool neverWritten = status == SectorStatus::NoDataField && owners.vtocReadable() &&
                          ((owners.isMarkedFree(ref) && owner == OwnerKind::Nobody) || owner == OwnerKind::Dos);
      if (!neverWritten) unreadable.sectors.push_back(ref);
    }
    if (!owners.vtocReadable()) continue;
    unsigned free = owners.freeBitsOf(track);
    unsigned owned = owners.ownedBitsOf(track);
    report.freeSectors += std::popcount(free);
    unsigned wrong = (owned & free) | (~owned & ~free & wholeTrack);
    for (int sector = 0; wrong != 0; ++sector, wrong >>= 1) {
      if ((wrong & 1u) == 0) continue;
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      if ((owned >> sector & 1u) != 0) {
        usedButFree.push_back({owners.ownerOf(ref), ref});
      } else {
        lost.sectors.push_back(ref);
      }
    }
  }
  std::stable_sort(usedButFree.begin(), usedButFree.end(),
                   [](const auto& a, const auto& b) { return ownerKey(a.first) < ownerKey(b.first); });
  for (std::size_t i = 0; i < usedButFree.size(); ++i) {
    const auto& [owner, ref] = usedButFree[i];
    if (i == 0 || ownerKey(usedButFree[i - 1].first) != ownerKey(owner)) {
      report.findings.push_back(
          {.kind = FindingKind::UsedButMarkedFree, .fileOwner = {owner.kind, owner.file}});
    }
    report.findings.back().sectors.push_back(ref);
  }
  if (!lost.sectors.empty()) report.findings.push_back(std::move(lost));
  if (!unreadable.sectors.empty()) report.findings.push_back(std::move(unreadable));
}

}  // namespace

HealthReport checkVolumeHealth(const DiskImage& image) {
  image.decodeAllTracks();
  HealthReport report;
  FindingCollector collector(report.findings);
  SectorOwnership owners = SectorOwnership::of(image, collector);
  addCrossLinks(image, owners, report.findings);
  compareWithFreeSectorMap(image, owners, report);
  report.dosOnDisk = owners.dosOnDisk();
  for (HealthFinding& finding : report.findings) {
    finding.file = owners.nameOf(finding.fileOwner);
    finding.otherFile = owners.nameOf(finding.otherFileOwner);
    for (const SectorOwner& owner : finding.moreOwners) finding.moreFiles.push_back(owners.nameOf(owner));
    finding.sectorsPerTrack = image.geometry().sectorsPerTrack;
  }
  return report;
}

}  // namespace brackwater
