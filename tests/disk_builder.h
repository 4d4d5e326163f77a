#pragma once

// Builds DOS 3.3 disk images byte by byte, for the tests and the sample disk.
//
// Two levels of control:
//  - the low level writes a VTOC, catalog sectors, track/sector lists and raw
//    sectors exactly as given, so tests can make any damaged disk they need;
//  - the high level lays files out the way DOS 3.3 does: list sector first,
//    then data sectors, tracks 18 upward to 34, then 16 downward to 3, sectors
//    15 down to 0 within a track.
//
// Every error in the caller's arguments (a sector off the disk, too many
// entries, a full catalog, a full disk...) throws std::invalid_argument or
// std::runtime_error, which GoogleTest reports as a failure of the test.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/disk_image.h"
#include "fs/dos/format.h"

namespace brackwater::testing {

// Where things sit on a DOS 3.3 disk: the program's own format facts, and
// the geometry of the 35 x 16 disks the builder makes.
inline constexpr int kTracksPerDisk = 35;
inline constexpr int kSectorsPerTrack = 16;
inline constexpr int kSectorsPerDisk = kTracksPerDisk * kSectorsPerTrack;
inline constexpr SectorRef kVtocSector = format::kVtocLocation;
inline constexpr SectorRef kFirstCatalogSector{17, 15};
inline constexpr int kEntriesPerCatalogSector = format::kEntriesPerCatalogSector;
inline constexpr std::size_t kFirstEntryOffset = format::kFirstEntryOffset;
inline constexpr std::size_t kEntrySize = format::kEntrySize;
inline constexpr std::size_t kNameLength = format::kFileNameLength;
inline constexpr int kPairsPerList = format::kPairsPerList;
inline constexpr std::size_t kFirstPairOffset = format::kListFirstPair;
inline constexpr std::size_t kBitmapOffset = format::kVtocFreeSectorMap;

using format::kLockedBit;
using format::kTypeA;
using format::kTypeApplesoft;
using format::kTypeB;
using format::kTypeBinary;
using format::kTypeInteger;
using format::kTypeRelocatable;
using format::kTypeS;
using format::kTypeText;

// A sector's place in DOS order on a 35 x 16 disk, and whether it is on one.
inline int sectorIndex(SectorRef ref) { return ref.track * kSectorsPerTrack + ref.sector; }
inline bool isOnDisk(SectorRef ref) { return ref.track < kTracksPerDisk && ref.sector < kSectorsPerTrack; }

// Byte offset of a sector's first byte in the image (DOS logical order).
inline std::size_t sectorOffset(SectorRef ref) { return static_cast<std::size_t>(sectorIndex(ref)) * kSectorSize; }

// The named fields of the VTOC (track 17 sector 0).
struct VtocFields {
  SectorRef firstCatalog{17, 15};
  std::uint8_t dosRelease = 3;
  std::uint8_t volumeNumber = 254;
  std::uint8_t tracksPerDisk = 35;
  std::uint8_t sectorsPerTrack = 16;
  std::uint16_t bytesPerSector = 256;
};

// One 35-byte catalog entry.
struct EntryFields {
  SectorRef firstList{};  // first track/sector list
  bool locked = false;
  std::uint8_t type = 0;  // low bits of the type byte; `locked` adds bit 7
  std::string name{};     // plain characters; stored with bit 7 set, padded with blanks
  std::uint16_t sectorCount = 0;
  // The 30 name bytes exactly as stored; when set, `name` is ignored and the
  // bytes are kept as they are even for a deleted entry.
  std::optional<std::array<std::uint8_t, kNameLength>> rawName{};
  // Deleted as DOS deletes: byte 0 becomes 0xFF and the list's track goes
  // into the last name byte (byte 32 of the entry), unless rawName is set.
  bool deleted = false;
};

// Where the high level put a file, so tests can damage it afterwards.
struct FileHandle {
  SectorRef catalogSector{};  // the catalog sector holding the entry
  int entryIndex = 0;         // 0..6 within that sector
  std::vector<SectorRef> listSectors{};  // in chain order: offsets 0, 122, 244...
  // By position in the file: dataSectors[p] holds the file's sector p. A hole
  // of a sparse file is (0, 0).
  std::vector<SectorRef> dataSectors{};
  std::uint16_t sectorCount = 0;  // as written in the entry: data plus lists

  // Byte offset of the entry's first byte in the image.
  std::size_t entryOffset() const {
    return sectorOffset(catalogSector) + kFirstEntryOffset + kEntrySize * static_cast<std::size_t>(entryIndex);
  }
};

class DiskBuilder {
 public:
  // A freshly initialised data disk: VTOC at 17/0, an empty catalog in track
  // 17 sectors 15 down to 1, each linking to the next lower one, sector 1
  // linking to (0, 0).
  //
  // With 13 sectors per track, a DOS 3.2 data disk: the catalog from 17/12
  // down, release 2 in the VTOC, files in sectors 0 to 12 only.
  explicit DiskBuilder(int sectorsPerTrack = 16);

  // ---- Low level: exactly the bytes asked for, nothing else. Every sector
  // written here is counted as used, so the high level never allocates it,
  // and the next bitmap rewrite shows it as used.

  // Writes the named VTOC fields, the list capacity (122) and the free-sector
  // bitmap; leaves the VTOC's other bytes as they are.
  void setVtoc(const VtocFields& fields);
  // Rewrites a whole catalog sector: link to the next one, then up to 7
  // entries; nullopt (and every entry past the given ones) is an unused entry,
  // 35 zero bytes.
  void writeCatalogSector(SectorRef at, SectorRef next, const std::vector<std::optional<EntryFields>>& entries);
  // Rewrites one entry of a catalog sector, leaving the rest of the sector alone.
  void writeEntry(SectorRef catalogSector, int index, const EntryFields& entry);
  // Rewrites a whole track/sector list: link to the next list, the file
  // sector offset of its first pair, then up to 122 pairs.
  void writeTrackSectorList(SectorRef at, SectorRef next, std::uint16_t sectorOffset,
                            const std::vector<SectorRef>& pairs);
  // Rewrites a whole sector: the given bytes (at most 256), then zeros.
  void writeSector(SectorRef at, std::span<const std::uint8_t> bytes);
  void setByte(std::size_t offset, std::uint8_t value);

  // The volume as a dump holds it: 143,360 bytes, or 116,480 of a
  // 13-sector disk (each track's 13 sectors one after another).
  std::vector<std::uint8_t> volumeBytes() const;
  // The 143,360 bytes of the image, in DOS logical sector order (16 sectors
  // a track, whatever the volume's geometry).
  std::vector<std::uint8_t>& bytes() { return image_; }
  const std::vector<std::uint8_t>& bytes() const { return image_; }
  std::vector<std::uint8_t>& image() { return image_; }
  const std::vector<std::uint8_t>& image() const { return image_; }
  // The 256 bytes of one sector, in place.
  std::span<std::uint8_t> sector(SectorRef at);
  // A copy of the image as the program holds a disk.
  std::unique_ptr<DiskImage> diskImage() const;

  // ---- High level: files laid out as DOS 3.3 lays them out. The entry goes
  // into the first never-used slot along the catalog chain the VTOC starts
  // (deleted slots are kept, not reused). These three rewrite the VTOC's
  // free-sector bitmap, so damage the VTOC after adding files.

  // `contents` are the file's bytes exactly as stored in its data sectors; the
  // last sector is padded with zeros. An empty file still gets its list.
  FileHandle addFile(const std::string& name, std::uint8_t type, std::span<const std::uint8_t> contents,
                     bool locked = false);
  // A file with data only at the given sector positions (each at most 256
  // bytes). Every list up to the last position's is written, so a record at
  // position 300 alone gives lists at offsets 0, 122 and 244, the first two
  // empty; holes in a list are (0, 0).
  FileHandle addSparseFile(const std::string& name, std::uint8_t type,
                           const std::map<int, std::vector<std::uint8_t>>& sectors, bool locked = false);
  // Deletes the first live entry with this name as DOS does: the list's track
  // goes into byte 32 of the entry and byte 0 becomes 0xFF. The file's
  // sectors are freed in the bitmap but never handed out again, so the
  // deleted file's data stays on the disk.
  void deleteFile(const std::string& name);

  // Apple II text: every character with bit 7 set, '\n' as 0x8D, nothing added.
  static std::vector<std::uint8_t> textContents(std::string_view text);
  // A binary file as stored: load address word, length word, then the data.
  static std::vector<std::uint8_t> binaryContents(std::uint16_t address, std::span<const std::uint8_t> data);
  // A BASIC program as stored: length word, then the program.
  static std::vector<std::uint8_t> basicContents(std::span<const std::uint8_t> program);
  // A name as the catalog stores it: bit 7 set, padded with blanks (0xA0).
  static std::array<std::uint8_t, kNameLength> appleName(std::string_view name);

 private:
  SectorRef allocate();
  void claim(SectorRef at);
  void writeBitmap();
  std::vector<SectorRef> catalogChain() const;
  FileHandle placeEntry(const std::string& name, std::uint8_t type, bool locked, FileHandle file);

  std::vector<std::uint8_t> image_;
  int sectorsPerTrack_ = 16;
  std::bitset<kSectorsPerDisk> claimed_;  // never allocated again
  std::bitset<kSectorsPerDisk> inUse_;    // shown as used in the bitmap
  SectorRef lastAllocated_{17, 0};
  // The sectors of each file the high level added, by entry offset, to free
  // them when the file is deleted.
  std::map<std::size_t, std::vector<SectorRef>> fileSectors_;
};

// The sample disk for the README: a locked Applesoft greeting program, a
// multi-sector text file, a binary file loading at $0300, an Integer BASIC
// program, a random-access text file with holes, and a deleted file.
DiskBuilder buildSampleDisk();

}  // namespace brackwater::testing
