#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fault.h"
#include "fs/file_entry.h"
#include "image/disk_image.h"

namespace brackwater {

// What holds a sector of the volume.
enum class OwnerKind : std::uint8_t {
  Nobody,
  File,     // a live file: one of its data sectors or one of its track/sector lists
  Catalog,  // a sector of the catalog chain, or of the catalog's track kept in use
  Vtoc,
  Dos,  // a sector of tracks 0 to 2 kept in use
};

struct SectorOwner {
  OwnerKind kind = OwnerKind::Nobody;
  int file = -1;        // a live file's place in catalog order, counted from 0
  bool isList = false;  // the sector is one of that file's track/sector lists

  friend bool operator==(const SectorOwner&, const SectorOwner&) = default;
};

// What a health check of a volume finds. Each finding names the sectors,
// files and lists it concerns; the renderer words it.
enum class FindingKind : std::uint8_t {
  UsedButMarkedFree,    // a file, the catalog, the VTOC or DOS uses sectors the VTOC marks free
  LostSectors,          // sectors marked in use that nothing owns
  CrossLinked,          // sectors several owners claim (`file`, `otherFile`, `moreFiles`; DOS or the catalog among them)
  ListChainBroken,      // a file's list chain loops or leaves the disk (`fault` says how)
  CatalogChainBroken,   // the catalog chain loops or leaves the disk
  ListOffsetWrong,      // a list whose sector offset is not 122 x its place in the chain
  EntryAfterNeverUsed,  // a live entry after a never-used one (DOS stops at the first)
  UnreadableSectors,    // sectors the container could not give
  // Volumes of blocks (ProDOS). `block` and `blockCount` name the blocks,
  // `owners` what they concern (the first: the entry or directory the
  // finding is about), `found` and `expected` the values compared.
  BlocksUsedButMarkedFree,  // a run the tree uses that the bitmap marks free; owners: its one holder, if one
  BlocksLost,               // a run marked in use that nothing holds
  BlocksClaimedTwice,       // a run several owners claim; `claimants` in all
  BitmapUnreadable,         // a block of the volume bitmap could not be read
  BlockUnreadable,          // a directory, index or extended key block of owners[0] could not be read
  DirectoryLinkOffVolume,   // the link in `block` leads to `found`, off the volume
  DirectoryLoops,           // the chain reaches `block` a second time
  PreviousLinkWrong,        // `block` links back to `found`, not `expected`
  NotADirectory,            // the key block `block` holds no directory header
  DirectoryLayoutWrong,     // entries of `found` bytes, `expected` to a block
  DirectoryTooDeep,         // the subdirectory at `block` is nested too deep to read
  FileCountWrong,           // the header in `block` counts `found` entries; `expected` are there
  ParentPointerWrong,       // the header names parent block `found`, not `expected`
  ParentEntryNumberWrong,   // the header names parent entry `found`, not `expected`
  ParentEntryLengthWrong,   // the header gives the parent's entry length as `found`
  HeaderPointerWrong,       // the entry in `block` names key block `found`, not `expected`
  KeyBlockZero,             // the entry (or a fork of it) names no key block
  KeyBlockOffVolume,        // the entry (or a fork of it) names key block `found`, off the volume
  PointerOffVolume,         // index block `block` names block `found`, off the volume
  UnknownStorageType,       // the entry in `block` has storage type `found`
  ForkStorageTypeWrong,     // the extended key block `block` gives a fork storage type `found`
  MasterIndexTooLong,       // the master index `block` names index blocks past the 128 a file can use
  BlocksUsedWrong,          // the entry in `block` counts `found` blocks; its index reaches `expected`
  // Volumes whose files are runs of blocks (Apple Pascal); owners[0] is the
  // file, or the volume directory.
  FileRunWrong,             // the run from `block` ends at `found`: no block after the directory
  FilePastVolume,           // the run from `block` ends at `found`, past the volume's `expected` blocks
  LastBlockBytesWrong,      // the entry counts `found` bytes in its last block (1 to 512 are sound)
  EntryNameWrong,           // directory entry `expected` has a name of `found` characters; it holds no file
  // CP/M: a file's extent `extent`, whose entry is in directory block `block`.
  ExtentBlockOffVolume,  // names block `found`, past the volume's `expected`
  ExtentRecordsWrong,    // counts `found` records; its block map has room for `expected`
  ExtentRepeated,        // given by directory entries `found` and `expected`; the first is read
  ExtentMissing,         // missing, and `found` extents from it, though a later one is there
  ExtentPastDisk,        // numbered past what the disk can hold; not read
};

// What holds a block of a volume of blocks.
struct BlockOwner {
  enum class Kind : std::uint8_t {
    Entry,            // a file or subdirectory, by its path from the volume root
    VolumeDirectory,  // the volume directory
    Bitmap,           // the volume bitmap
    Boot,             // the boot blocks
    Volume,           // one of the volume's own blocks (boot, directory or bitmap)
  };
  Kind kind = Kind::Entry;
  std::string path;  // names joined by '/', volume name left out

  friend bool operator==(const BlockOwner&, const BlockOwner&) = default;
};

struct HealthFinding {
  FindingKind kind;
  FileName file{};       // the file it concerns, as the listing names it
  FileName otherFile{};  // the second file of a cross-link
  // What `file` and `otherFile` name: a live file (with its place in catalog
  // order), or the catalog, the VTOC or DOS, whose names are "catalog",
  // "VTOC" and "DOS"; nobody where the finding names none.
  SectorOwner fileOwner{};
  SectorOwner otherFileOwner{};
  std::vector<SectorRef> sectors{};  // the sectors concerned, in disk order
  // Sectors of a cross-link that more than two owners claim: the next few
  // owners after `file` and `otherFile` in the order of their claims (at
  // most two more), and how many claim each sector in all (2 for a pair).
  std::vector<SectorOwner> moreOwners{};
  std::vector<FileName> moreFiles{};
  int claimants = 0;
  int sectorsPerTrack = kLargestSectorsPerTrack;  // the disk's: which sectors follow one another
  // The list of a list finding (for a broken chain: the list whose link
  // broke, (0, 0) for the entry's own link), the entry's catalog sector, or
  // for a broken catalog chain the catalog sector whose link broke ((0, 0)
  // for the VTOC's).
  SectorRef list{};
  int entryIndex = 0;               // the entry's place in its catalog sector, 0 to 6
  std::int32_t offsetFound = 0;     // a list's sector offset as stored
  std::int32_t offsetExpected = 0;  // the one its place in the chain gives
  // How a chain broke: the link off the disk (TrackOffTheDisk,
  // SectorOffTheDisk), to an unreadable sector (SectorUnreadable), or back to
  // a sector already passed (ListLoops, CatalogLoops); `fault.sector` is where.
  Fault fault{FaultKind::ListMissing};
  // Volumes of blocks (ProDOS).
  std::uint32_t block = 0;
  std::uint32_t blockCount = 0;  // runs: how many blocks from `block` on
  std::vector<BlockOwner> owners{};
  std::uint32_t found = 0;
  std::uint32_t expected = 0;
  std::uint32_t extent = 0;  // CP/M: the extent concerned
};

struct HealthReport {
  std::vector<HealthFinding> findings;
  int freeSectors = 0;  // as the VTOC's free-sector map counts them
  // The map keeps every sector of tracks 0 to 2 in use, as INIT leaves a
  // disk that holds DOS: DOS holds them before any file does.
  bool dosOnDisk = false;
  // A volume of blocks (ProDOS): the counts are of blocks, as its bitmap
  // marks them free, and freeSectors is unused.
  bool blockVolume = false;
  std::uint32_t freeBlocks = 0;
  std::uint32_t totalBlocks = 0;
  // An archive of files: no blocks, no map; its records' checks were made
  // as they were read.
  bool archive = false;
  bool problems() const { return !findings.empty(); }
};

}  // namespace brackwater
