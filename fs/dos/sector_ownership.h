#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "fs/dos/format.h"
#include "image/disk_image.h"
#include "fs/dos/catalog_entry.h"
#include "fs/fault.h"
#include "fs/health_report.h"

namespace brackwater {

// What building the ownership meets on its way through the catalog and the
// lists. A plain build passes it by; the health check turns it into findings.
class OwnershipObserver {
 public:
  virtual ~OwnershipObserver() = default;
  // `from` is the catalog sector whose link broke, or (0, 0) for the VTOC's.
  virtual void catalogChainBroken(SectorRef from, const Fault& fault) = 0;
  virtual void entryAfterNeverUsed(int file, SectorRef catalogSector, int entryIndex) = 0;
  // `from` is the list whose link broke, or (0, 0) for the entry's own.
  virtual void listChainBroken(int file, SectorRef from, const Fault& fault) = 0;
  virtual void listOffsetWrong(int file, SectorRef list, std::int32_t found, std::int32_t expected) = 0;
};

// How many owners claim a sector, and the first few of them in the order of
// their claims; the first one holds it. An owner that names a sector twice
// counts once.
inline constexpr int kClaimantsKept = 4;
struct SectorClaims {
  int count = 0;
  std::array<SectorOwner, kClaimantsKept> first{};
};

// Which live file, list, catalog sector, the VTOC or DOS holds each sector of
// the volume, and what the VTOC's free-sector map says of it. Built once per
// run by one pass over the catalog and each live file's lists; deleted files
// own nothing, since DOS freed their sectors.
//
// The claims are made in this order, the first one keeping the sector: the
// VTOC; tracks 0 to 2 for DOS when the map keeps every one of their sectors
// in use (as INIT leaves a disk it writes DOS to); the catalog chain; each
// live file in catalog order, a list before the data it names. Last, the
// reserved tracks: every sector that the map keeps in use and nothing
// claimed goes to DOS on tracks 0 to 2 (a boot loader, or a DOS image a
// tool shrank) and to the catalog on the VTOC's track (INIT reserves the
// whole track for it). DOS gives files no sector on either, so what the map
// keeps in use there is never lost.
//
// Every claim is counted in a table of the volume's sectors, whatever the
// number of files that share one: a damaged catalog whose thousands of
// entries all name one chain of lists costs a count per sector, not a record
// per claim. Files whose entries name the same first list walk the same
// chain, so it is walked once and its claims repeated for each of them.
class SectorOwnership {
 public:
  // A volume whose VTOC cannot be read has no owners, and its map marks
  // nothing free.
  static SectorOwnership of(const DiskImage& image);
  static SectorOwnership of(const DiskImage& image, OwnershipObserver& observer);

  // Nobody holds a sector off the disk.
  SectorOwner ownerOf(SectorRef ref) const;
  // Whether the VTOC's free-sector map marks the sector free; false off the disk.
  bool isMarkedFree(SectorRef ref) const {
    return ref.track < geometry_.tracks && ref.sector < geometry_.sectorsPerTrack &&
           ((freeBits_[ref.track] >> ref.sector) & 1u) != 0;
  }
  // A track at once, bit s for sector s: what the map marks free, and what
  // someone holds.
  std::uint16_t freeBitsOf(int track) const {
    return onDisk(track) ? freeBits_[static_cast<std::size_t>(track)] : 0;
  }
  std::uint16_t ownedBitsOf(int track) const {
    return onDisk(track) ? ownedBits_[static_cast<std::size_t>(track)] : 0;
  }
  // Who claims the sector: off the disk, nobody.
  SectorClaims claimsOf(SectorRef ref) const;
  // A track at once, bit s for sector s: what more than one owner claims.
  std::uint16_t sharedBitsOf(int track) const {
    return onDisk(track) ? sharedBits_[static_cast<std::size_t>(track)] : 0;
  }
  bool vtocReadable() const { return vtocReadable_; }
  bool dosOnDisk() const { return dosOnDisk_; }
  int fileCount() const { return static_cast<int>(files_.size()); }
  // The holder's name: a live file's as the listing shows it, or "catalog",
  // "VTOC", "DOS"; empty for nobody.
  FileName nameOf(SectorOwner owner) const;

 private:
  friend class OwnershipBuilder;
  SectorOwnership() = default;
  bool onDisk(int track) const { return track >= 0 && track < geometry_.tracks; }

  Geometry geometry_{0, 0};  // the image's, or none when the VTOC cannot be read
  // Per sector in DOS order: a live file's index, or one of the codes in
  // sector_ownership.cpp for nobody, the catalog, the VTOC and DOS.
  std::array<std::uint16_t, kMaxSectors> owners_{};
  std::bitset<kMaxSectors> lists_;
  // Per sector: how many owners claim it after its holder, and the codes of
  // the second to the kClaimantsKept-th in the order of their claims.
  std::array<std::uint16_t, kMaxSectors> laterClaims_{};
  std::array<std::array<std::uint16_t, kClaimantsKept - 1>, kMaxSectors> laterClaimants_{};
  std::array<std::uint16_t, kMaxTracks> freeBits_{};   // bit s set: sector s marked free
  std::array<std::uint16_t, kMaxTracks> ownedBits_{};  // bit s set: someone holds sector s
  std::array<std::uint16_t, kMaxTracks> sharedBits_{};  // bit s set: more than one owner claims sector s
  std::vector<const std::uint8_t*> files_;             // each live file's entry, in the image
  bool vtocReadable_ = false;
  bool dosOnDisk_ = false;
};

}  // namespace brackwater
